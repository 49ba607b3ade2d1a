#pragma once

namespace voxloom::cli {

// The whole of voxloom-cli past the process's own setup: parses the arguments (argv[0] is the
// program's name), runs the subcommand they name and gives the exit status. Called once by
// main, and over and over, in-process, by the fuzz target of the command line.
int RunProgram(int argc, char* argv[]);

}  // namespace voxloom::cli
