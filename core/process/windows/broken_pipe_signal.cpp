#include "core/process/broken_pipe_signal.h"

namespace voxloom {

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails.
void IgnoreBrokenPipeSignal() noexcept {}

}  // namespace voxloom
