/*
 * Builds the results a save hands back: CannotWrite turns a system error number into a failure
 * kind through FailureOfError and into text through strerror, then packs both with SaveFailed.
 */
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
    // A file size limit (EFBIG) and a used-up quota (EDQUOT) count as a full disk too: the bytes
    // do not fit.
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

SaveResult CannotWrite(const std::string& path, int error, const std::string& note) {
  std::string reason = "cannot write " + path + ": " + std::strerror(error);
  if (!note.empty()) reason += " (" + note + ")";
  return SaveFailed(FailureOfError(error), std::move(reason));
}

}  // namespace voxloom
