#include "core/save/linux/file_writing.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/save/detail/save_outcome.h"
#include "core/save/linux/unique_fd.h"

namespace voxloom::detail {

namespace {

// A descriptor written through a stream that starts the writeback of its bytes every
// bytesPerSync of them, as databases do, so that a sync at the end finds little left to do.
struct WritebackCookie {
  int fd;
  std::uint64_t bytesPerSync;
  std::uint64_t offset = 0;         // where the next byte goes
  std::uint64_t writebackFrom = 0;  // the first byte whose writeback has not been started
  int failed = 0;                   // the error of a failed write, after which none is tried

  // Writes every byte or fails with 0 and errno set: stdio takes a short write from a cookie
  // for an error, and a negative count, which it reads as unsigned, would have it copy far
  // past the end of the caller's bytes.
  static ssize_t Write(void* self, const char* data, std::size_t size) {
    auto& cookie = *static_cast<WritebackCookie*>(self);
    // A full disk may take a few more bytes later, which its own removal of the file needs.
    if (cookie.failed != 0) {
      errno = cookie.failed;
      return 0;
    }
    for (std::size_t done = 0; done < size;) {
      // In pieces, so that a large write starts its writeback while it goes on.
      const std::size_t piece = std::min<std::uint64_t>(size - done, cookie.bytesPerSync);
      const ssize_t written = write(cookie.fd, data + done, piece);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        if (written == 0) errno = EIO;
        cookie.failed = errno;
        return 0;
      }
      done += static_cast<std::size_t>(written);
      cookie.offset += static_cast<std::uint64_t>(written);
      if (cookie.offset - cookie.writebackFrom >= cookie.bytesPerSync) {
        // Only a start: a failure shows in the sync at the end, so it is not looked at here.
        sync_file_range(cookie.fd, static_cast<off_t>(cookie.writebackFrom),
                        static_cast<off_t>(cookie.offset - cookie.writebackFrom),
                        SYNC_FILE_RANGE_WRITE);
        cookie.writebackFrom = cookie.offset;
      }
    }
    return static_cast<ssize_t>(size);
  }
  static int Close(void* self) { return close(static_cast<WritebackCookie*>(self)->fd); }
};

}  // namespace

int WriteContentsTo(int fd, const FileContents& contents, std::uint64_t bytesPerSync) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  WritebackCookie cookie{copy, bytesPerSync};
  std::FILE* stream =
      bytesPerSync == 0
          ? fdopen(copy, "wb")
          : fopencookie(&cookie, "wb",
                        {nullptr, &WritebackCookie::Write, nullptr, &WritebackCookie::Close});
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
  if (const int error = CompleteContents(contents); error != 0) return error;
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
  // Before the file is opened and checked: making the contents whole may take a while.
  if (const int error = CompleteContents(contents); error != 0) return {error};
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
