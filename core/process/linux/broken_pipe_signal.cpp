/*
 * Sets SIGPIPE's disposition to ignore, which holds for the whole process.
 */
#include "core/process/broken_pipe_signal.h"

#include <csignal>

namespace voxloom {

void IgnoreBrokenPipeSignal() noexcept { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace voxloom
