/*
 * Records the state of a file through stat and compares two such records, so that a change between
 * two reads can be noticed.
 */
#include "cli/file_identity.h"

#include <sys/stat.h>

namespace voxloom::cli {
namespace {

bool SameTime(const timespec& a, const timespec& b) noexcept {
  // Whole seconds alone would miss a second write within the same second.
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const noexcept {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed) &&
         regular == other.regular;
}

std::optional<FileIdentity> IdentityOf(const std::string& input) {
  struct stat status {};
  // stat follows symbolic links, so the record describes the target.
  if (stat(input.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev,  status.st_ino,  status.st_size,
                      status.st_mtim, status.st_ctim, S_ISREG(status.st_mode)};
}

}  // namespace voxloom::cli
