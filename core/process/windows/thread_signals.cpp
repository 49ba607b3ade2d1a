#include "core/process/thread_signals.h"

namespace voxloom {

// Windows ends a console program through its control handler, not by a signal that a thread
// could hold back: there is nothing to hold.
void StartWithTerminationHeld(const std::function<void()>& start) { start(); }

}  // namespace voxloom
