#pragma once

#include <CLI/CLI.hpp>

#include "cli/subcommand.h"

namespace voxloom::cli {

// "check INPUT...": reads each input and writes nothing. Prints "FILE: X x Y x Z, N values" on
// standard output for a good input, the reader's error on standard error for a bad one.
Subcommand AddCheckCommand(CLI::App& program);

}  // namespace voxloom::cli
