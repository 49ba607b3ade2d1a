#include "core/save/linux/file_writing.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/save/linux/unique_fd.h"

namespace voxloom::detail {

int WriteContentsTo(int fd, const FileContents& contents) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  std::FILE* stream = fdopen(copy, "wb");
  if (stream == nullptr) {
    const int error = errno;
    close(copy);
    return error;
  }
  errno = 0;
  int error =
      contents.write(stream) && std::fflush(stream) == 0 ? 0 : (errno != 0 ? errno : EIO);
  // A full disk often shows only when the last buffer goes out at close.
  if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

int WriteThrough(const std::filesystem::path& path, const FileContents& contents) {
  const UniqueFd file(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!file) return errno;
  return WriteContentsTo(file.Get(), contents);
}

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

TerminationDeferred::TerminationDeferred() noexcept {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                           SIGVTALRM, SIGPROF}) {
    sigaddset(&held, signal);
  }
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

TerminationDeferred::~TerminationDeferred() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

SaveError WriteInPlace(const SaveFolder& folder, const SaveTarget& target,
                       const FileContents& contents) {
  UniqueFd file(openat(folder.Fd(), target.name.c_str(),
                       O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return {errno};
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return {errno};
  if (status.st_dev != target.existing->st_dev || status.st_ino != target.existing->st_ino) {
    return {SaveError::kOwnText, "the file was replaced meanwhile"};
  }
  const TerminationDeferred deferred;
  if (const int error = ReserveRoom(file.Get(), contents.size, false); error != 0) return {error};
  if (const int error = WriteContentsTo(file.Get(), contents); error != 0) return {error};
  if (ftruncate(file.Get(), static_cast<off_t>(contents.size)) != 0 ||
      fdatasync(file.Get()) != 0) {
    return {errno};
  }
  return {};
}

}  // namespace voxloom::detail
