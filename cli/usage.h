#pragma once

#include <CLI/CLI.hpp>

#include <string_view>

#include "cli/exit_status.h"

namespace voxloom::cli {

// The program's own description, name and version, for the top-level CLI11 app.
void DescribeProgram(CLI::App& program);

// Turns what CLI11 threw while parsing into the program's answer: --help and --version print
// to standard output and give kSuccess; any other error prints the message, a short usage of
// the subcommand concerned and a pointer to --help on standard error, and gives kUsage.
ExitStatus ReportParseError(const CLI::App& program, const CLI::ParseError& error);

// The same answer for a usage error that a subcommand finds after parsing (an impossible
// combination of arguments): message, short usage and pointer to --help, on standard error.
ExitStatus ReportUsageError(const CLI::App& command, std::string_view message);

}  // namespace voxloom::cli
