#include "cli/program.h"
#include "core/process/file_size_signal.h"

int main(int argc, char* argv[]) {
  voxloom::IgnoreFileSizeSignal();
  return voxloom::cli::RunProgram(argc, argv);
}
