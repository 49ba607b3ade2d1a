/*
 * Opens files for reading, and asks about and reads them through their descriptors, past the
 * stream's buffer.
 */
#include "core/detail/positioned_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace voxloom::detail {

std::FILE* OpenToRead(const std::filesystem::path& path) noexcept {
  return std::fopen(path.c_str(), "rb");
}

// Closing the returned stream leaves standard input open, though both share one file offset.
std::FILE* OpenStandardInputCopy() noexcept {
  const int copy = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  std::FILE* stream = fdopen(copy, "rb");
  if (stream == nullptr) {
    // close may change errno, so the cause of fdopen's failure is kept across it.
    const int error = errno;
    close(copy);
    errno = error;
  }
  return stream;
}

std::optional<std::uint64_t> OpenFileSize(std::FILE* file) noexcept {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::uint64_t> FilePosition(std::FILE* file) noexcept {
  // This is the descriptor's offset, which buffered reads can move ahead of the stream's own
  // position; a pipe has none.
  const off_t at = lseek(fileno(file), 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

std::size_t ReadAt(std::FILE* file, void* buffer, std::size_t size, std::uint64_t offset) noexcept {
  const int descriptor = fileno(file);
  auto* const bytes = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    // pread leaves the shared offset alone, so several threads can read one file at once.
    const ssize_t n = pread(descriptor, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace voxloom::detail
