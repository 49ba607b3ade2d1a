#include "core/detail/content_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace voxloom {

int WriteContentsTo(int fd, const ContentWriter& write) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  std::FILE* stream = fdopen(copy, "wb");
  if (stream == nullptr) {
    const int error = errno;
    close(copy);
    return error;
  }
  errno = 0;
  int error = write(stream) && std::fflush(stream) == 0 ? 0 : (errno != 0 ? errno : EIO);
  // A full disk often shows only when the last buffer goes out at close.
  if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

}  // namespace voxloom
