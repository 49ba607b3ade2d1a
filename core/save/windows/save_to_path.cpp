#include "core/save/detail/save_outcome.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "core/system/utf8_path.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 16;

// The system's own text for an error, as UTF-8 and without its closing full stop.
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length > 0 ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' ||
                           wide.back() == L' ' || wide.back() == L'.')) {
    wide.pop_back();
  }
  return wide.empty() ? "system error " + std::to_string(error) : Utf8OfPath(fs::path(wide));
}

SaveFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return SaveFailure::kFolderMissing;
    case ERROR_ACCESS_DENIED: return SaveFailure::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return SaveFailure::kDiskFull;
    case ERROR_WRITE_PROTECT: return SaveFailure::kReadOnly;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return SaveFailure::kExists;
    default: return SaveFailure::kNotWritable;
  }
}

// A failure by the system's error number: "cannot write SHOWN: " and its text, then the note.
SaveResult Failure(const std::string& shown, DWORD error, const std::string& note = {}) {
  std::string systemText = SystemText(error);
  if (!note.empty()) systemText += " (" + note + ")";
  return {FailureOf(error), "cannot write " + shown + ": " + systemText, std::move(systemText)};
}

// Writes contents through the open handle, which it then closes, and flushes the system's
// buffers to disk first when durable. 0, or the C library's error number of the write.
int WriteAndClose(HANDLE handle, const FileContents& contents, bool durable, DWORD& systemError) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY | _O_WRONLY);
  std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (stream == nullptr) {
    const int error = errno != 0 ? errno : EIO;
    if (fd >= 0) _close(fd); else CloseHandle(handle);
    return error;
  }
  errno = 0;
  int error = contents.write(stream) && std::fflush(stream) == 0 ? 0 : (errno != 0 ? errno : EIO);
  if (error == 0 && durable && !FlushFileBuffers(handle)) systemError = GetLastError();
  if (std::fclose(stream) != 0 && error == 0 && systemError == 0) error = errno != 0 ? errno : EIO;
  return error;
}

// A name in the folder that no other save uses at once; a clash only costs another attempt.
fs::path TemporaryName(const fs::path& folder) {
  static std::atomic<std::uint32_t> count{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u ^
                             (std::uint64_t{GetCurrentProcessId()} << 32) ^ count.fetch_add(1);
  wchar_t name[32];
  swprintf(name, 32, L".vxl%016llx.tmp", static_cast<unsigned long long>(seed));
  return folder / name;
}

// The temporary file of a save, removed when the object goes unless it has been put in place.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }

  // Creates the file in folder, open to nobody else while it is written. 0 or the error.
  DWORD Create(const fs::path& folder) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path path = TemporaryName(folder);
      handle_ = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) {
        path_ = path;
        return 0;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return GetLastError();
  }

  // Hands the open handle over to the write, which closes it.
  HANDLE Release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  HANDLE Handle() const noexcept { return handle_; }
  const fs::path& Path() const noexcept { return path_; }
  // The file has taken the target's name: nothing to remove.
  void Placed() noexcept { path_.clear(); }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  fs::path path_;
};

// The save into a stream (NUL, a named pipe): written through, never replaced.
SaveResult WriteThrough(const fs::path& path, const std::string& shown,
                        const FileContents& contents) {
  if (const int error = detail::CompleteContents(contents); error != 0) {
    return detail::ErrorOutcome(shown, error);
  }
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failure(shown, GetLastError());
  DWORD systemError = 0;
  const int error = WriteAndClose(handle, contents, false, systemError);
  return systemError != 0 ? Failure(shown, systemError) : detail::ErrorOutcome(shown, error);
}

// Refuses before the first byte a target that the replacement could not take over: read-only,
// or open in another program that does not share it for writing and deleting.
SaveResult CheckReplaceable(const fs::path& path, const std::string& shown, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Failure(shown, ERROR_ACCESS_DENIED, "the file is read-only");
  }
  const HANDLE probe =
      CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return Failure(shown, error,
                   error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                       ? "another program has it open"
                       : "");
  }
  CloseHandle(probe);
  return detail::ErrorOutcome(shown, 0);
}

}  // namespace

namespace detail {

SaveResult SaveToPath(const fs::path& path, const FileContents& contents, ExistingFile existing) {
  const std::string shown = Utf8OfPath(path);
  if (SavesIntoAStream(path)) {
    if (existing == ExistingFile::kKeep) return Failure(shown, ERROR_FILE_EXISTS);
    return WriteThrough(path, shown, contents);
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (!replacing && GetLastError() != ERROR_FILE_NOT_FOUND) return Failure(shown, GetLastError());
  if (replacing) {
    if (existing == ExistingFile::kKeep) return Failure(shown, ERROR_FILE_EXISTS);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ErrorOutcome(shown, EISDIR);
    if (SaveResult refused = CheckReplaceable(path, shown, attributes); !refused.ok()) {
      return refused;
    }
  }

  TemporaryFile temporary;
  std::error_code unknown;
  const fs::path whole = fs::absolute(path, unknown);
  const fs::path folder =
      !unknown && whole.has_parent_path() ? whole.parent_path()
      : path.has_parent_path()            ? path.parent_path()
                                          : fs::path(L".");
  if (const DWORD error = temporary.Create(folder); error != 0) return Failure(shown, error);
  // Room is reserved first, so that a full disk fails before any byte is written.
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(contents.size);
  if (contents.size > 0 && !SetFileInformationByHandle(temporary.Handle(), FileAllocationInfo,
                                                       &room, sizeof room)) {
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
      return Failure(shown, error);
    }
  }
  DWORD systemError = 0;
  if (const int error = WriteAndClose(temporary.Release(), contents, true, systemError);
      error != 0) {
    return ErrorOutcome(shown, error);
  }
  if (systemError != 0) return Failure(shown, systemError);

  // ReplaceFileW keeps the target's attributes, owner and security; a new file takes its name
  // by a move that reaches the disk before it returns. Both are given whole paths, which
  // ReplaceFileW needs to tell the target's folder.
  const fs::path& target = unknown ? path : whole;
  const bool placed =
      replacing ? ReplaceFileW(target.c_str(), temporary.Path().c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                               nullptr, nullptr) != 0
                : MoveFileExW(temporary.Path().c_str(), target.c_str(),
                              MOVEFILE_WRITE_THROUGH | (existing == ExistingFile::kKeep
                                                            ? 0
                                                            : MOVEFILE_REPLACE_EXISTING)) != 0;
  if (!placed) {
    const DWORD error = GetLastError();
    return Failure(shown, error,
                   error == ERROR_SHARING_VIOLATION ? "another program has it open" : "");
  }
  temporary.Placed();
  return ErrorOutcome(shown, 0);
}

}  // namespace detail

bool SavesIntoAStream(const fs::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN;
}

}  // namespace voxloom
