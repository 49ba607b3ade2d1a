/*
 * Picks the way a save reaches its path and turns the result into a SaveResult. Save looks for one
 * of the process's own descriptors first, then lets FindSaveTarget resolve links, and sends what
 * is neither regular nor missing through WriteThrough and the rest to ReplaceFile. Each branch
 * yields a SaveError, which SaveToPath puts into words.
 */
#include "core/save/detail/save_outcome.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/save/linux/file_writing.h"
#include "core/save/linux/replacement.h"
#include "core/save/linux/save_place.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;
using detail::SaveError;

SaveError Save(const fs::path& path, const FileContents& contents, ExistingFile existing) {
  const bool keep = existing == ExistingFile::kKeep;
  if (const int fd = detail::OwnDescriptorNamed(path); fd >= 0) {
    if (keep) return {EEXIST};
    // Bytes put on a descriptor cannot be taken back, so contents that may still fail are made
    // whole first.
    if (const int error = detail::CompleteContents(contents); error != 0) return {error};
    return {detail::WriteContentsTo(fd, contents)};
  }
  detail::SaveTarget target;
  if (const int error = detail::FindSaveTarget(path, target); error != 0) return {error};
  if (!target.existing) return detail::ReplaceFile(target, contents, existing);
  // With createdThroughLink the existing file is the empty one FindSaveTarget just made, so kKeep
  // has nothing to protect.
  if (keep && !target.createdThroughLink) return {EEXIST};
  if (S_ISDIR(target.existing->st_mode)) return {EISDIR};
  // A device or a FIFO is the destination itself; the path is opened again so that the
  // kernel follows its links.
  if (!S_ISREG(target.existing->st_mode)) return {detail::WriteThrough(path, contents)};
  return detail::ReplaceFile(target, contents, existing);
}

}  // namespace

namespace detail {

SaveResult SaveToPath(const fs::path& path, const FileContents& contents, ExistingFile existing) {
  const SaveError error = Save(path, contents, existing);
  if (error.error == SaveError::kOwnText) {
    return {SaveFailure::kNotWritable, "cannot write " + path.string() + ": " + error.note,
            error.note};
  }
  return ErrorOutcome(path.string(), error.error, error.note);
}

}  // namespace detail

bool SavesIntoAStream(const fs::path& path) {
  if (detail::OwnDescriptorNamed(path) >= 0) return true;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // When status fails, exists is false, so an unreadable path counts as no stream.
  return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace voxloom
