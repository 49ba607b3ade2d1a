#include <CLI/CLI.hpp>

#include <array>
#include <exception>
#include <iostream>

#include "cli/check_command.h"
#include "cli/convert_command.h"
#include "cli/diagnostics.h"
#include "cli/inspect_command.h"
#include "cli/preview_command.h"
#include "cli/scene_command.h"
#include "cli/subcommand.h"
#include "cli/usage.h"
#include "core/file_size_signal.h"

int main(int argc, char* argv[]) {
  using namespace voxloom::cli;
  voxloom::IgnoreFileSizeSignal();
  CLI::App program;
  DescribeProgram(program);
  const std::array subcommands{AddConvertCommand(program), AddCheckCommand(program),
                               AddInspectCommand(program), AddPreviewCommand(program),
                               AddSceneCommand(program), AddHelpCommand(program)};
  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return static_cast<int>(ReportParseError(program, error));
  }
  for (const Subcommand& subcommand : subcommands) {
    if (!subcommand.app->parsed()) continue;
    try {
      return static_cast<int>(subcommand.run());
    } catch (const std::exception& error) {
      // Only the system can make a run throw: no memory, or no thread to be had.
      std::cerr << ProgramMessage(error.what());
      return static_cast<int>(ExitStatus::kFailure);
    }
  }
  return static_cast<int>(ExitStatus::kUsage);
}
