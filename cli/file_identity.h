#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

namespace voxloom::cli {

// What tells one state of a file from another: which file a name reaches, its size and the
// times of its last change. A read that needs a file twice (--range auto) compares the file's
// identity before the first read with the one after the second, so that new values never go
// through the range measured on old ones.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool regular = false;

  bool operator==(const FileIdentity& other) const noexcept;
};

// The identity of the file the name reaches, following links; nothing when it cannot be told
// (the file is missing, say).
std::optional<FileIdentity> IdentityOf(const std::string& input);

}  // namespace voxloom::cli
