#pragma once

#include <string>

#include "core/df3_writer.h"

namespace voxloom {

// The result of a save that worked.
SaveResult Saved();

// A failed save of the given kind, with reason as its text.
SaveResult SaveFailed(SaveFailure failure, std::string reason);

// A save to path that failed with the system's error number error: the kind that number
// stands for, and the reason "cannot write PATH: " with the system's own text for it, then the
// note in brackets when there is one.
SaveResult CannotWrite(const std::string& path, int error, const std::string& note = {});

}  // namespace voxloom
