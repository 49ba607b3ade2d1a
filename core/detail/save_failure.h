#pragma once

#include <string>

#include "core/df3_writer.h"

namespace voxloom {

// The result of a save that worked.
SaveResult Saved();

// A failed save of the given kind, with reason as its text.
SaveResult SaveFailed(SaveFailure failure, std::string reason);

// A save that failed with the system's error number error while doing what (for example
// "cannot create a file in /data"): the kind that number stands for, and the system's own
// text for it after what.
SaveResult SaveFailedWithError(const std::string& what, int error);

}  // namespace voxloom
