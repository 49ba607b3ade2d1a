#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "cli/run_options.h"

namespace voxloom::cli {

// Everything convert is told on its command line. An option of convert is a member here and
// a line in AddConvertOptions.
struct ConvertOptions {
  RunOptions run;
  std::optional<std::string> output;  // -o, as given; see PlanOutputs
  bool noClobber = false;
  std::int32_t pad = 0;  // --pad: zero cells added on every face
  bool flipY = false;    // --flip-y
};

// Adds convert's options and arguments to command, filling options.
void AddConvertOptions(CLI::App& command, ConvertOptions& options);

}  // namespace voxloom::cli
