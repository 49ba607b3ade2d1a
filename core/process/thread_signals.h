#pragma once

#include <functional>

namespace voxloom {

// Runs start with the signals that end a program (SIGINT, SIGTERM, SIGHUP and the like) held
// back in the calling thread, so that the threads it starts never take one: a helper of a save
// leaves them to the thread that saves, which holds them back where the save must not be cut
// short. The calling thread's own mask is as before once start returns or throws.
void StartWithTerminationHeld(const std::function<void()>& start);

}  // namespace voxloom
