/*
 * Settles signals and the console before the arguments are read, then returns RunProgram's result
 * as the exit status.
 */
#include "cli/program.h"
#include "cli/system.h"
#include "core/process/broken_pipe_signal.h"
#include "core/process/file_size_signal.h"

int main(int argc, char* argv[]) {
  voxloom::IgnoreFileSizeSignal();
  voxloom::IgnoreBrokenPipeSignal();
  voxloom::cli::PrepareConsole();
  voxloom::cli::ProgramArguments arguments(argc, argv);
  return voxloom::cli::RunProgram(arguments.Count(), arguments.Values());
}
