#include "core/detail/save_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/detail/save_failure.h"
#include "core/detail/unique_fd.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

SaveResult FindSaveTarget(const fs::path& path, SaveTarget& target) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return CannotWrite(path.string(), errno);
    target = {FolderOf(path), path.filename().string(), std::nullopt, false};
    return Saved();
  }
  if (!S_ISLNK(status.st_mode)) {
    target = {FolderOf(path), path.filename().string(), status, false};
    return Saved();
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
  if (!file) return CannotWrite(path.string(), errno);
  fs::path reached;
  if (fstat(file.Get(), &status) != 0 || !PathOfDescriptor(file.Get(), reached)) {
    return CannotWrite(path.string(), errno);
  }
  target = {FolderOf(reached), reached.filename().string(), status, created};
  return Saved();
}

}  // namespace voxloom
