#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "cli/input_kind.h"

namespace voxloom::cli {

// What --depth and --range ask of the cells read, as given.
struct MappingOptions {
  std::optional<int> depth;          // --depth: 8, 16 or 32
  std::optional<std::string> range;  // --range, as given; see ParseRangeOption
};

// Adds --depth and --range to command, filling options; --range offers auto-all, one range over
// every input, where oneRangeOverAll says the command takes it (convert alone).
void AddMappingOptions(CLI::App& command, MappingOptions& options, bool oneRangeOverAll);

// The options every subcommand that reads inputs shares, with the inputs themselves.
struct RunOptions {
  std::vector<std::string> inputs;
  unsigned jobs = 0;
  bool quiet = false;
  bool progress = false;
  bool blankSeparated = false;  // --separator whitespace
  MappingOptions mapping;       // --depth and --range, where AddMappingOptions adds them
  SourceOptions source;         // --raw, --skip and --channel where AddSourceOptions adds them; --stack
};

// Adds INPUT..., -j/--jobs, -q/--quiet, --progress and --separator to command, filling
// options; jobs starts as every CPU this process may run on. Standard input named twice is a
// parse error.
void AddRunOptions(CLI::App& command, RunOptions& options);

}  // namespace voxloom::cli
