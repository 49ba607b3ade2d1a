#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "cli/output.h"
#include "cli/run_options.h"
#include "cli/transform_volume.h"

namespace voxloom::cli {

// Everything convert is told on its command line. An option of convert is a member here and
// a line in AddConvertOptions.
struct ConvertOptions {
  RunOptions run;
  std::optional<std::string> output;  // -o, as given; see PlanOutputs
  std::optional<VolumeFormat> format;  // --to
  std::optional<std::int32_t> startNumber;  // --start-number: of a pattern's first output
  bool naturalSort = false;                 // --natural-sort
  bool noClobber = false;
  VolumeTransforms transforms;       // --pad and --flip-y
};

// Adds convert's options and arguments to command, filling options.
void AddConvertOptions(CLI::App& command, ConvertOptions& options);

}  // namespace voxloom::cli
