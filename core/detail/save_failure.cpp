#include "core/detail/save_failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace voxloom {
namespace {

SaveFailure FailureOfError(int error) {
  switch (error) {
    case ENOENT: return SaveFailure::kFolderMissing;
    case EACCES:
    case EPERM: return SaveFailure::kPermissionDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return SaveFailure::kDiskFull;
    case EROFS: return SaveFailure::kReadOnly;
    case ELOOP: return SaveFailure::kLinkLoop;
    default: return SaveFailure::kNotWritable;
  }
}

}  // namespace

SaveResult Saved() { return {true, SaveFailure::kNone, {}}; }

SaveResult SaveFailed(SaveFailure failure, std::string reason) {
  return {false, failure, std::move(reason)};
}

SaveResult SaveFailedWithError(const std::string& what, int error) {
  return SaveFailed(FailureOfError(error), what + ": " + std::strerror(error));
}

}  // namespace voxloom
