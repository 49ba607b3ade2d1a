#include "core/save/linux/save_place.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace voxloom::detail {
namespace {

namespace fs = std::filesystem;

// The kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The path the kernel reached for an open descriptor, as it names it under /proc.
bool PathOfDescriptor(int fd, fs::path& path) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
  path.assign(buffer, buffer + length);
  return true;
}

// True for the folder that lists this process's descriptors, or one of its threads'.
bool IsOwnDescriptorFolder(const fs::path& folder) {
  const std::string own = "/proc/" + std::to_string(getpid());
  const std::string text = folder.string();
  return text == own + "/fd" || (text.starts_with(own + "/task/") && text.ends_with("/fd"));
}

// The descriptor a name in such a folder stands for, or -1 for a name that is not a number.
int DescriptorOfName(const std::string& name) {
  if (name.empty() || name.size() > 9) return -1;
  int fd = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return -1;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

}  // namespace

int FindSaveTarget(const fs::path& path, SaveTarget& target) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return errno;
    target = {FolderOf(path), path.filename().string(), std::nullopt, false};
    return 0;
  }
  if (!S_ISLNK(status.st_mode)) {
    target = {FolderOf(path), path.filename().string(), status, false};
    return 0;
  }

  // Opening the path lets the kernel follow the link, so that it refuses what it would refuse
  // any other program; no resolving of our own could see its rules.
  UniqueFd file(open(path.c_str(), O_PATH | O_CLOEXEC));
  bool created = false;
  if (!file && errno == ENOENT) {
    // Empty, so it may get the permission bits any new file gets, which the save keeps.
    file.Reset(open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    created = static_cast<bool>(file);
  }
  if (!file) return errno;
  fs::path reached;
  if (fstat(file.Get(), &status) != 0 || !PathOfDescriptor(file.Get(), reached)) return errno;
  target = {FolderOf(reached), reached.filename().string(), status, created};
  return 0;
}

int OwnDescriptorNamed(const fs::path& path) {
  // Only telling where the links lead: the save itself still lets the kernel follow them.
  fs::path current = path;
  for (int link = 0; link <= kMaxLinks; ++link) {
    std::error_code error;
    const fs::path folder = fs::canonical(FolderOf(current), error);
    if (error) return -1;
    const std::string name = current.filename().string();
    if (IsOwnDescriptorFolder(folder)) {
      const int fd = DescriptorOfName(name);
      return fd >= 0 && fcntl(fd, F_GETFD) != -1 ? fd : -1;
    }
    struct stat status {};
    if (name.empty() || lstat((folder / name).c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return -1;
    }
    const fs::path next = fs::read_symlink(folder / name, error);
    if (error) return -1;
    current = next.is_absolute() ? next : folder / next;
  }
  return -1;
}

int SaveFolder::Open(const fs::path& path) {
  fd_.Reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  listable_ = static_cast<bool>(fd_);
  if (!fd_ && errno == EACCES) fd_.Reset(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd_ ? 0 : errno;
}

bool SaveFolder::IsAppendOnly() const noexcept {
  int flags = 0;
  return listable_ && ioctl(fd_.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_APPEND_FL) != 0;
}

int SaveFolder::Sync() const noexcept {
  if (!listable_) return 0;
  // EINVAL: the file system has nothing to sync for a folder.
  return fsync(fd_.Get()) == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace voxloom::detail
