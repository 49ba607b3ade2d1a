/*
 * Describes a file by what stat reports of it, or by nothing when stat fails.
 */
#include "cli/file_identity.h"

#include <sys/stat.h>

#include <ctime>

namespace voxloom::cli {
namespace {

// Seconds are widened before the product: 2 s and 5 ns give 2000000005.
std::int64_t Nanoseconds(const timespec& time) noexcept {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& input) {
  struct stat status {};
  // stat follows symbolic links, so a link has its target's identity.
  if (stat(input.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev,
                      status.st_ino,
                      static_cast<std::uint64_t>(status.st_size),
                      Nanoseconds(status.st_mtim),
                      Nanoseconds(status.st_ctim),
                      S_ISREG(status.st_mode)};
}

}  // namespace voxloom::cli
