#include "core/save/linux/replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/save/linux/unique_fd.h"
#include "core/save/linux/file_writing.h"

namespace voxloom::detail {
namespace {

constexpr int kNameAttempts = 16;

// A hidden name of 16 bytes, whatever the target's name is, so that a target of the longest
// name the file system allows still has room for its temporary.
std::string RandomName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[12] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet: the clock and the process still make a clash unlikely, and a clash only
    // costs another attempt.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                         (static_cast<std::uint64_t>(getpid()) << 40);
    for (unsigned char& byte : bytes) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string name = ".vxl";
  for (const unsigned char byte : bytes) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

bool UnnamedFilesUnsupported(int error) {
  // EISDIR: a kernel without O_TMPFILE reads it as O_DIRECTORY.
  return error == EOPNOTSUPP || error == EISDIR;
}

// A new file in a folder that nobody sees until it is given its final name. It is created
// without a name where the file system allows (O_TMPFILE), so that a crash or a kill leaves
// nothing behind; elsewhere under a hidden name of fixed length. Created readable and writable
// by its owner alone. Unless it was given its name, it is removed when the object goes.
class TemporaryFile {
 public:
  // Creates the file in folder. Where only a named file is possible and allowNamed is false
  // (a folder that would not let it be removed again), fails with EPERM before anything
  // exists.
  SaveError Create(const SaveFolder& folder, bool allowNamed) {
    folder_ = &folder;
    fd_.Reset(openat(folder.Fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd_) return {};
    if (!UnnamedFilesUnsupported(errno)) return {errno};
    if (!allowNamed) {
      return {EPERM,
              "the folder is append-only, so a temporary file could not be removed again, and "
              "this file system has no unnamed ones"};
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = RandomName();
      fd_.Reset(openat(folder.Fd(), name.c_str(),
                       O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd_) {
        name_ = name;
        return {};
      }
      if (errno != EEXIST) break;
    }
    return {errno};
  }

  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { RemoveName(); }

  int Fd() const noexcept { return fd_.Get(); }
  // True when the file has had a name from the start.
  bool IsNamed() const noexcept { return !name_.empty(); }

  // Gives the file the name in its folder. replacing says the name holds a file to replace;
  // when it does not, a file that appears there meanwhile is replaced too, unless existing is
  // kKeep: then the naming fails with EEXIST, the check made by the naming itself. 0 or the
  // system's error number; on failure the temporary keeps no name.
  int GiveName(const std::string& name, bool replacing, ExistingFile existing) {
    const bool keepAnyFile = !replacing && existing == ExistingFile::kKeep;
    if (!IsNamed()) {
      if (!replacing) {
        // A new file: the unnamed temporary is linked to its name, with no name between.
        const int error = Link(name);
        if (error != EEXIST || keepAnyFile) return error;
        // Another program made the file meanwhile: replaced, as the shell's > would.
      }
      // A rename replaces in one step, but needs a name to rename; a signal between the two
      // would leave that name behind.
      const TerminationDeferred deferred;
      if (const int error = LinkToHiddenName(); error != 0) return error;
      return RenameTo(name, false);
    }
    return RenameTo(name, keepAnyFile);
  }

 private:
  // Links the unnamed file to name. 0 or the system's error number.
  int Link(const std::string& name) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
    const int folder = folder_->Fd();
    int result = linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    if (result != 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
      // No /proc: naming a descriptor directly needs a privilege, but is the only way left.
      result = linkat(fd_.Get(), "", folder, name.c_str(), AT_EMPTY_PATH);
    }
    return result == 0 ? 0 : errno;
  }

  int LinkToHiddenName() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string hidden = RandomName();
      const int error = Link(hidden);
      if (error == 0) name_ = hidden;
      if (error != EEXIST) return error;
    }
    return EEXIST;
  }

  // Renames the temporary's own name to name; with keepAnyFile, never over a file there.
  int RenameTo(const std::string& name, bool keepAnyFile) {
    const int folder = folder_->Fd();
    int result = keepAnyFile
                     ? renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_NOREPLACE)
                     : renameat(folder, name_.c_str(), folder, name.c_str());
    if (result != 0 && keepAnyFile && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without RENAME_NOREPLACE: a link refuses an existing name just as well.
      result = linkat(folder, name_.c_str(), folder, name.c_str(), 0);
      const int error = errno;
      RemoveName();
      return result == 0 ? 0 : error;
    }
    const int error = result == 0 ? 0 : errno;
    if (result != 0) RemoveName();
    name_.clear();
    return error;
  }

  // Removes the temporary's own name, if it has one.
  void RemoveName() noexcept {
    if (name_.empty()) return;
    const int saved = errno;
    unlinkat(folder_->Fd(), name_.c_str(), 0);
    errno = saved;
    name_.clear();
  }

  const SaveFolder* folder_ = nullptr;
  UniqueFd fd_;
  std::string name_;
};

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

// Gives the temporary the owner and group of the file it replaces. 0, or the system's error
// number (EPERM when they cannot be kept).
int TakeOverOwner(int fd, const SaveTarget& target) {
  if (!target.existing) return 0;
  struct stat own {};
  if (fstat(fd, &own) != 0) return errno;
  const struct stat& existing = *target.existing;
  if (own.st_uid == existing.st_uid && own.st_gid == existing.st_gid) return 0;
  return fchown(fd, existing.st_uid, existing.st_gid) == 0 ? 0 : errno;
}

// Gives the temporary the permission bits of the file it replaces, or those a new file would
// get. After the owner: a change of owner may clear the set-id bits.
int TakeOverMode(int fd, const SaveTarget& target) {
  const mode_t mode = target.existing ? target.existing->st_mode & 07777 : 0666 & ~CurrentUmask();
  return fchmod(fd, mode) == 0 ? 0 : errno;
}

SaveError Replace(const SaveFolder& folder, const SaveTarget& target,
                  const FileContents& contents, ExistingFile existing) {
  if (const int error = CheckFileSizeLimit(contents.size); error != 0) return {error};
  const bool replacing = target.existing.has_value();
  // The shell's > refuses a file the user may not write, whoever may write its folder.
  if (replacing && faccessat(folder.Fd(), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    return {errno};
  }
  const bool appendOnly = folder.IsAppendOnly();
  if (appendOnly && replacing) {
    return {EPERM, "the folder is append-only: files may be added to it, not replaced"};
  }

  TemporaryFile temporary;
  if (SaveError created = temporary.Create(folder, !appendOnly); created) {
    // A folder that takes no new file, holding one the user may write: written as > would.
    if (created.error == EACCES && replacing) return WriteInPlace(folder, target, contents);
    return created;
  }
  if (const int error = TakeOverOwner(temporary.Fd(), target); error == EPERM) {
    // Another user's file: rewriting it keeps their ownership, a replacement would not.
    return WriteInPlace(folder, target, contents);
  } else if (error != 0) {
    return {error};
  }
  if (const int error = TakeOverMode(temporary.Fd(), target); error != 0) return {error};

  // A named temporary is not reserved: a save killed part-way would leave all of it behind.
  // Nor one where reserving costs more than it gives: no old byte is at stake here, so a full
  // disk found during the write fails the save just as well.
  const bool reserve = !temporary.IsNamed() && ReservingPaysOff(temporary.Fd());
  if (const int error = reserve ? ReserveRoom(temporary.Fd(), contents.size, true) : 0;
      error != 0) {
    return {error};
  }
  if (const int error = WriteContentsTo(temporary.Fd(), contents, contents.bytesPerSync);
      error != 0) {
    return {error};
  }
  if (fdatasync(temporary.Fd()) != 0) return {errno};
  if (const int error = temporary.GiveName(target.name, replacing, existing); error != 0) {
    return {error};
  }
  if (const int error = folder.Sync(); error != 0) {
    return {error, "the file has its new bytes, but its folder could not be synced"};
  }
  return {};
}

}  // namespace

SaveError ReplaceFile(const SaveTarget& target, const FileContents& contents,
                      ExistingFile existing) {
  SaveFolder folder;
  if (const int error = folder.Open(target.folder); error != 0) return {error};
  SaveError result = Replace(folder, target, contents, existing);
  if (result && target.createdThroughLink) unlinkat(folder.Fd(), target.name.c_str(), 0);
  return result;
}

}  // namespace voxloom::detail
