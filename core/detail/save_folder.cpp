/*
 * Opens a save's folder once, for reading or else for searching alone (O_PATH), and keeps in
 * listable_ which it was, since the later queries depend on it.
 */
#include "core/detail/save_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "core/detail/save_failure.h"

namespace voxloom {

SaveResult SaveFolder::Open(const std::filesystem::path& path, const std::string& shownFile,
                            SaveFolder& folder) {
  folder.path_ = path;
  folder.fd_.Reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Set before the retry, so it stays false for an O_PATH descriptor, on which fsync and ioctl
  // fail with EBADF.
  folder.listable_ = static_cast<bool>(folder.fd_);
  if (!folder.fd_ && errno == EACCES) {
    folder.fd_.Reset(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!folder.fd_) return CannotWrite(shownFile, errno);
  return Saved();
}

bool SaveFolder::IsAppendOnly() const noexcept {
  int flags = 0;
  // A file system without these flags fails the ioctl, which counts as not append-only.
  return listable_ && ioctl(fd_.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_APPEND_FL) != 0;
}

int SaveFolder::Sync() const noexcept {
  if (!listable_) return 0;
  // EINVAL: the file system has nothing to sync for a folder.
  return fsync(fd_.Get()) == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace voxloom
