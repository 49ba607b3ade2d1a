#pragma once

#include <CLI/CLI.hpp>

#include <functional>

#include "cli/exit_status.h"

namespace voxloom::cli {

// One subcommand of voxloom-cli: the CLI11 subcommand that holds its options and arguments,
// and what runs it once they are parsed. Each subcommand's file adds itself to the program
// with an Add...Command(CLI::App& program) function returning this.
struct Subcommand {
  CLI::App* app = nullptr;
  std::function<ExitStatus()> run;
};

}  // namespace voxloom::cli
