/*
 * Asks Windows what identifies a file and its state: volume serial number, file index, size, last
 * write and change times, and whether it is an ordinary disk file. IdentityOf opens the path for
 * its attributes alone, makes its queries on that one handle and gives nothing when the opening or
 * an information query fails.
 */
#include "cli/file_identity.h"

#include <windows.h>

#include "core/system/utf8_path.h"

namespace voxloom::cli {
namespace {

// A file time (100 ns since 1601) in nanoseconds.
std::int64_t Nanoseconds(LARGE_INTEGER time) noexcept { return time.QuadPart * 100; }

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& input) {
  // Full sharing lets other programs go on reading, writing or deleting the file; backup semantics
  // let a directory be opened too.
  const HANDLE file =
      CreateFileW(PathOfUtf8(input).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION where{};
  FILE_BASIC_INFO times{};
  const bool known =
      GetFileInformationByHandle(file, &where) &&
      GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times);
  const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                       (where.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{where.dwVolumeSerialNumber,
                      std::uint64_t{where.nFileIndexHigh} << 32 | where.nFileIndexLow,
                      std::uint64_t{where.nFileSizeHigh} << 32 | where.nFileSizeLow,
                      Nanoseconds(times.LastWriteTime),
                      Nanoseconds(times.ChangeTime),
                      regular};
}

}  // namespace voxloom::cli
