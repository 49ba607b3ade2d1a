/*
 * Overwrites an existing file through one descriptor, in an order that leaves the old bytes alone
 * until the file's identity is confirmed and room is reserved.
 */
#include "core/detail/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/detail/file_room.h"
#include "core/detail/save_failure.h"
#include "core/detail/unique_fd.h"

namespace voxloom {

SaveResult WriteInPlace(const SaveFolder& folder, const SaveTarget& target,
                        const std::string& shownFile, std::uint64_t size,
                        const ContentWriter& write) {
  // Without O_TRUNC, opening leaves the old contents in place; O_NOFOLLOW makes a symbolic link at
  // this name fail.
  UniqueFd file(openat(folder.Fd(), target.name.c_str(),
                       O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return CannotWrite(shownFile, errno);
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return CannotWrite(shownFile, errno);
  // Device and inode together identify a file; target.existing must be set.
  if (status.st_dev != target.existing->st_dev || status.st_ino != target.existing->st_ino) {
    return SaveFailed(SaveFailure::kNotWritable,
                      "cannot write " + shownFile + ": the file was replaced meanwhile");
  }
  if (const int error = ReserveRoom(file.Get(), size, false); error != 0) {
    return CannotWrite(shownFile, error);
  }
  if (const int error = WriteContentsTo(file.Get(), write); error != 0) {
    return CannotWrite(shownFile, error);
  }
  // Writing 600 bytes over 1000 leaves 400 old ones at the end, which this cuts off before
  // syncing.
  if (ftruncate(file.Get(), static_cast<off_t>(size)) != 0 || fdatasync(file.Get()) != 0) {
    return CannotWrite(shownFile, errno);
  }
  return Saved();
}

}  // namespace voxloom
