#include "core/detail/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/detail/file_room.h"
#include "core/detail/in_place_write.h"
#include "core/detail/save_failure.h"
#include "core/detail/save_folder.h"
#include "core/detail/temporary_file.h"

namespace voxloom {
namespace {

// The process's umask, read without changing it (Linux names it in /proc/self/status); 022,
// the usual one, where that cannot be read.
mode_t CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  unsigned int mask = 022;
  if (status == nullptr) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
  }
  std::fclose(status);
  return static_cast<mode_t>(mask);
}

// Makes the temporary's owner, group and permission bits those the target has, or those a
// new file would get. EPERM when the owner or group cannot be kept.
int TakeOverAttributes(int fd, const SaveTarget& target) {
  if (!target.existing) return fchmod(fd, 0666 & ~CurrentUmask()) == 0 ? 0 : errno;
  struct stat own {};
  if (fstat(fd, &own) != 0) return errno;
  const struct stat& existing = *target.existing;
  if ((own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) &&
      fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    return errno;
  }
  // After the owner: a change of owner may clear the set-id bits.
  return fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
}

SaveResult Replace(const SaveFolder& folder, const SaveTarget& target, const std::string& shown,
                   std::uint64_t size, const ContentWriter& write) {
  if (const int error = CheckFileSizeLimit(size); error != 0) return CannotWrite(shown, error);
  const bool appendOnly = folder.IsAppendOnly();
  if (appendOnly && target.existing) {
    return CannotWrite(shown, EPERM,
                       "the folder is append-only: files may be added to it, not replaced");
  }

  TemporaryFile temporary;
  if (SaveResult created = TemporaryFile::Create(folder, !appendOnly, shown, temporary);
      !created.ok) {
    return created;
  }
  if (const int error = TakeOverAttributes(temporary.Fd(), target); error == EPERM) {
    // Another user's file: rewriting it keeps their ownership, a replacement would not.
    return WriteInPlace(folder, target, shown, size, write);
  } else if (error != 0) {
    return CannotWrite(shown, error);
  }

  // A named temporary is not reserved: a save killed part-way would leave all of it behind.
  // Nor one where reserving costs more than it gives: no old byte is at stake here, so a full
  // disk found during the write fails the save just as well.
  const bool reserve = !temporary.IsNamed() && ReservingPaysOff(temporary.Fd());
  if (const int error = reserve ? ReserveRoom(temporary.Fd(), size, true) : 0; error != 0) {
    return CannotWrite(shown, error);
  }
  if (const int error = WriteContentsTo(temporary.Fd(), write); error != 0) {
    return CannotWrite(shown, error);
  }
  if (fdatasync(temporary.Fd()) != 0) return CannotWrite(shown, errno);
  if (const int error = temporary.GiveName(target.name, target.existing.has_value());
      error != 0) {
    return CannotWrite(shown, error);
  }
  if (const int error = folder.Sync(); error != 0) {
    return CannotWrite(shown, error,
                       "the file has its new bytes, but its folder could not be synced");
  }
  return Saved();
}

}  // namespace

SaveResult ReplaceFile(const SaveTarget& target, const std::string& shownFile, std::uint64_t size,
                       const ContentWriter& write) {
  SaveFolder folder;
  if (SaveResult opened = SaveFolder::Open(target.folder, shownFile, folder); !opened.ok) {
    return opened;
  }
  SaveResult result = Replace(folder, target, shownFile, size, write);
  if (!result.ok && target.createdThroughLink) unlinkat(folder.Fd(), target.name.c_str(), 0);
  return result;
}

}  // namespace voxloom
