/*
 * Offers saving to a path or to an open stream, and words the outcome of both. A path goes to
 * SaveToPath, with exceptions turned into a failed result; a stream is completed, written and
 * flushed here. Either way ErrorOutcome maps the error number to a SaveFailure and builds the
 * texts.
 */
#include "core/save/save.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "core/save/detail/save_outcome.h"
#include "core/system/utf8_path.h"

namespace voxloom {
namespace {

// FindSaveTarget accepts a missing file as a new one, so ENOENT is read as a missing folder.
SaveFailure FailureOfError(int error) {
  switch (error) {
    case ENOENT: return SaveFailure::kFolderMissing;
    case EACCES:
    case EPERM: return SaveFailure::kPermissionDenied;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT  // a C library without quotas has no number for them
    case EDQUOT:
#endif
      return SaveFailure::kDiskFull;
    case EROFS: return SaveFailure::kReadOnly;
    case ELOOP: return SaveFailure::kLinkLoop;
    case EEXIST: return SaveFailure::kExists;
    default: return SaveFailure::kNotWritable;
  }
}

}  // namespace

namespace detail {

SaveResult ErrorOutcome(const std::string& shown, int error, const std::string& note) {
  if (error == 0) return {SaveFailure::kNone, {}, {}};
  std::string systemText = std::strerror(error);
  if (!note.empty()) systemText += " (" + note + ")";
  // Braced initializers run left to right, so the reason has copied systemText before it is moved
  // from.
  return {FailureOfError(error), "cannot write " + shown + ": " + systemText,
          std::move(systemText)};
}

int CompleteContents(const FileContents& contents) {
  if (!contents.complete) return 0;
  // Cleared so that a stale errno is not reported; a refusal that sets none becomes ECANCELED,
  // hence kNotWritable.
  errno = 0;
  if (contents.complete()) return 0;
  return errno != 0 ? errno : ECANCELED;
}

}  // namespace detail

SaveResult SaveFile(const std::filesystem::path& path, const FileContents& contents,
                    ExistingFile existing) {
  try {
    return detail::SaveToPath(path, contents, existing);
  } catch (const std::exception&) {
    // Only building the texts and paths can throw, when memory runs out.
    return {SaveFailure::kNotWritable, "cannot write " + Utf8OfPath(path), {}};
  }
}

SaveResult SaveFile(std::FILE* stream, const FileContents& contents) {
  if (const int error = detail::CompleteContents(contents); error != 0) {
    return detail::ErrorOutcome("the output", error);
  }
  errno = 0;
  // Buffered bytes may fail only at the flush, so success needs both steps.
  if (contents.write(stream) && std::fflush(stream) == 0) return detail::ErrorOutcome("", 0);
  return detail::ErrorOutcome("the output", errno != 0 ? errno : EIO);
}

}  // namespace voxloom
