#include "core/detail/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/detail/save_failure.h"

namespace voxloom {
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

}  // namespace

SaveResult TemporaryFile::Create(const SaveFolder& folder, bool allowNamed,
                                 const std::string& shownFile, TemporaryFile& file) {
  file.folder_ = &folder;
  file.fd_.Reset(openat(folder.Fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.fd_) return Saved();
  if (!UnnamedFilesUnsupported(errno)) return CannotWrite(shownFile, errno);
  if (!allowNamed) {
    return CannotWrite(shownFile, EPERM,
                       "the folder is append-only, so a temporary file could not be removed "
                       "again, and this file system has no unnamed ones");
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = RandomName();
    file.fd_.Reset(openat(folder.Fd(), name.c_str(),
                          O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd_) {
      file.name_ = name;
      return Saved();
    }
    if (errno != EEXIST) break;
  }
  return CannotWrite(shownFile, errno);
}

TemporaryFile::~TemporaryFile() { RemoveName(); }

void TemporaryFile::RemoveName() noexcept {
  if (name_.empty()) return;
  const int saved = errno;
  unlinkat(folder_->Fd(), name_.c_str(), 0);
  errno = saved;
  name_.clear();
}

int TemporaryFile::GiveName(const std::string& name, bool replace) {
  const int folder = folder_->Fd();
  if (!IsNamed()) {
    // A name of its own is needed for the rename that replaces the target in one step.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
    for (int attempt = 0;; ++attempt) {
      const std::string linked = replace ? RandomName() : name;
      int result = linkat(AT_FDCWD, self.c_str(), folder, linked.c_str(), AT_SYMLINK_FOLLOW);
      if (result != 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
        // No /proc: naming a descriptor directly needs a privilege, but is the only way left.
        result = linkat(fd_.Get(), "", folder, linked.c_str(), AT_EMPTY_PATH);
      }
      if (result == 0 && !replace) return 0;
      if (result == 0) {
        name_ = linked;
        break;
      }
      if (errno != EEXIST || !replace || attempt + 1 == kNameAttempts) return errno;
    }
  }
  if (!replace && faccessat(folder, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    RemoveName();
    return EEXIST;
  }
  if (renameat(folder, name_.c_str(), folder, name.c_str()) != 0) {
    const int error = errno;
    RemoveName();
    return error;
  }
  name_.clear();
  return 0;
}

}  // namespace voxloom
