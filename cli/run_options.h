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
};

// Adds INPUT..., -j/--jobs, -q/--quiet and --progress to command, filling options; jobs
// starts as every CPU this process may run on.
void AddRunOptions(CLI::App& command, RunOptions& options);

// Why the inputs cannot be read as given (standard input named twice), or empty.
std::string InputsProblem(const std::vector<std::string>& inputs);

}  // namespace voxloom::cli
