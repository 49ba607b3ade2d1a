#include "core/process/thread_signals.h"

#include "core/save/linux/file_writing.h"

namespace voxloom {

void StartWithTerminationHeld(const std::function<void()>& start) {
  // A thread starts with the mask of the thread that starts it.
  const detail::TerminationDeferred held;
  start();
}

}  // namespace voxloom
