/*
 * Sets SIGXFSZ's disposition to ignore, which holds for the whole process.
 */
#include "core/process/file_size_signal.h"

#include <csignal>

namespace voxloom {

void IgnoreFileSizeSignal() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace voxloom
