#include "cli/program.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/diagnostics.h"
#include "cli/subcommand.h"
#include "cli/usage.h"

namespace voxloom::cli {
namespace {

// Parses the arguments and runs the subcommand they name.
ExitStatus Run(int argc, char* argv[]) {
  CLI::App program;
  DescribeProgram(program);
  const std::array subcommands{AddConvertCommand(program), AddCheckCommand(program),
                               AddInspectCommand(program), AddPreviewCommand(program),
                               AddSceneCommand(program), AddHelpCommand(program)};
  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return ReportParseError(program, error);
  }
  for (const Subcommand& subcommand : subcommands) {
    if (!subcommand.app->parsed()) continue;
    try {
      return subcommand.run();
    } catch (const std::exception& error) {
      // Only the system can make a run throw: no memory, or no thread to be had.
      std::cerr << ProgramMessage(error.what());
      return ExitStatus::kFailure;
    }
  }
  return ExitStatus::kUsage;
}

// What standard output still holds (the help, say) goes out before the end, where a failure
// can still be told and change the exit status.
ExitStatus FlushStandardOutput(ExitStatus status) {
  // A write that failed before (a help longer than the stream's buffer) left its errno, which
  // the flush of the failed stream does not set again.
  if (std::cout.good() && !std::ferror(stdout)) errno = 0;
  if (std::cout.flush() && std::fflush(stdout) == 0) return status;
  std::cerr << StandardOutputFailureMessage(errno != 0 ? errno : EIO);
  return ExitStatus::kFailure;
}

}  // namespace

int RunProgram(int argc, char* argv[]) {
  return static_cast<int>(FlushStandardOutput(Run(argc, argv)));
}

}  // namespace voxloom::cli
