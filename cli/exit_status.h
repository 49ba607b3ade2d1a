#pragma once

namespace voxloom::cli {

// What voxloom-cli tells the shell, as its manual page documents it.
enum class ExitStatus : int {
  kSuccess = 0,  // every input was converted, or checked good
  kFailure = 1,  // at least one input failed to load or to save
  kUsage = 2,    // the arguments were wrong; nothing was done
};

}  // namespace voxloom::cli
