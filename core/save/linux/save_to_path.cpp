#include "core/save/save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "core/save/linux/file_writing.h"
#include "core/save/linux/replacement.h"
#include "core/save/linux/save_place.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;
using detail::SaveError;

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
    case EEXIST: return SaveFailure::kExists;
    default: return SaveFailure::kNotWritable;
  }
}

// The outcome of a save to what the reason calls shown: "cannot write SHOWN: " and the
// system's own text, then the note in brackets when there is one.
SaveResult Outcome(const std::string& shown, const SaveError& error) {
  if (!error) return {true, SaveFailure::kNone, {}};
  std::string reason = "cannot write " + shown + ": ";
  if (error.error == SaveError::kOwnText) {
    return {false, SaveFailure::kNotWritable, reason + error.note};
  }
  reason += std::strerror(error.error);
  if (!error.note.empty()) reason += " (" + error.note + ")";
  return {false, FailureOfError(error.error), std::move(reason)};
}

SaveError Save(const fs::path& path, const FileContents& contents, ExistingFile existing) {
  const bool keep = existing == ExistingFile::kKeep;
  if (const int fd = detail::OwnDescriptorNamed(path); fd >= 0) {
    return {keep ? EEXIST : detail::WriteContentsTo(fd, contents)};
  }
  detail::SaveTarget target;
  if (const int error = detail::FindSaveTarget(path, target); error != 0) return {error};
  if (!target.existing) return detail::ReplaceFile(target, contents, existing);
  if (keep && !target.createdThroughLink) return {EEXIST};
  if (S_ISDIR(target.existing->st_mode)) return {EISDIR};
  // A device or a FIFO is the destination itself; the path is opened again so that the
  // kernel follows its links.
  if (!S_ISREG(target.existing->st_mode)) return {detail::WriteThrough(path, contents)};
  return detail::ReplaceFile(target, contents, existing);
}

}  // namespace

SaveResult SaveFile(const fs::path& path, const FileContents& contents, ExistingFile existing) {
  try {
    return Outcome(path.string(), Save(path, contents, existing));
  } catch (const std::exception&) {
    // Only building the texts and paths can throw, when memory runs out.
    return {false, SaveFailure::kNotWritable, "cannot write " + path.string()};
  }
}

SaveResult SaveFile(std::FILE* stream, const FileContents& contents) {
  errno = 0;
  if (contents.write(stream) && std::fflush(stream) == 0) return Outcome("the output", {});
  return Outcome("the output", {errno != 0 ? errno : EIO});
}

bool SavesIntoAStream(const fs::path& path) {
  if (detail::OwnDescriptorNamed(path) >= 0) return true;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace voxloom
