/*
 * Opens files and standard input as binary C streams on Windows. Length, position and positioned
 * reads are taken from the descriptor or handle beneath the stream, so they take no account of
 * what the stream has buffered. Failure shows as a null stream, an empty optional or a short
 * count.
 */
#include "core/detail/positioned_read.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

namespace voxloom::detail {
namespace {

HANDLE HandleOf(std::FILE* file) noexcept {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

}  // namespace

std::FILE* OpenToRead(const std::filesystem::path& path) noexcept {
  return _wfopen(path.c_str(), L"rb");
}

std::FILE* OpenStandardInputCopy() noexcept {
  // Closing the returned stream closes only this duplicate, so stdin's own descriptor stays open.
  const int copy = _dup(_fileno(stdin));
  if (copy < 0) return nullptr;
  _setmode(copy, _O_BINARY);
  std::FILE* stream = _fdopen(copy, "rb");
  if (stream == nullptr) {
    // _close may overwrite errno, which still has to tell why _fdopen failed.
    const int error = errno;
    _close(copy);
    errno = error;
  }
  return stream;
}

std::optional<std::uint64_t> OpenFileSize(std::FILE* file) noexcept {
  const HANDLE handle = HandleOf(file);
  LARGE_INTEGER size{};
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileSizeEx(handle, &size)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::uint64_t> FilePosition(std::FILE* file) noexcept {
  const __int64 at = _lseeki64(_fileno(file), 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

// An offset in the request makes the read positioned; the handle's own pointer still moves to
// its end, which is why a sequential read after positioned ones seeks first.
std::size_t ReadAt(std::FILE* file, void* buffer, std::size_t size, std::uint64_t offset) noexcept {
  const HANDLE handle = HandleOf(file);
  auto* const bytes = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + got;
    // The 64-bit offset goes in as two halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD read = 0;
    // A short read goes round again from the new offset; end of file or an error leaves got below
    // size.
    if (!ReadFile(handle, bytes + got, wanted, &read, &at) || read == 0) break;
    got += read;
  }
  return got;
}

}  // namespace voxloom::detail
