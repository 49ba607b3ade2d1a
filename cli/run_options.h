#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace voxloom::cli {

// The options every subcommand that reads inputs shares, with the inputs themselves.
struct RunOptions {
  std::vector<std::string> inputs;
  unsigned jobs = 0;
  bool quiet = false;
  bool progress = false;
  bool blankSeparated = false;  // --separator whitespace
};

// Adds INPUT..., -j/--jobs, -q/--quiet, --progress and --separator to command, filling
// options; jobs starts as every CPU this process may run on. Standard input named twice is a
// parse error.
void AddRunOptions(CLI::App& command, RunOptions& options);

}  // namespace voxloom::cli
