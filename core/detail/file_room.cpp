#include "core/detail/file_room.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>

#include <cerrno>

namespace voxloom {

int CheckFileSizeLimit(std::uint64_t size) noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return size > limit.rlim_cur ? EFBIG : 0;
}

int ReserveRoom(int fd, std::uint64_t size, bool grow) noexcept {
  if (size == 0) return 0;
  // Not posix_fallocate: where the file system cannot reserve, that one writes zeros instead.
  if (fallocate(fd, grow ? 0 : FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
  const int error = errno;
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? error : 0;
}

bool ReservingPaysOff(int fd) noexcept {
  struct statfs system {};
  // Where the file system cannot be told, reserving is the safe side.
  return fstatfs(fd, &system) != 0 || system.f_type != TMPFS_MAGIC;
}

}  // namespace voxloom
