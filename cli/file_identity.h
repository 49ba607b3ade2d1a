#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace voxloom::cli {

// What tells one state of a file from another: which file a name reaches, its size and the
// times of its last change. A read that needs a file twice (--range auto) compares the file's
// identity before the first read with the one after the second, so that new values never go
// through the range measured on old ones.
struct FileIdentity {
  std::uint64_t device = 0;  // the volume that holds the file
  std::uint64_t file = 0;    // the file on that volume
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // the times in nanoseconds since the system's epoch
  std::int64_t changedNs = 0;
  bool regular = false;

  bool operator==(const FileIdentity& other) const noexcept = default;
};

// The identity of the file the name reaches, following links; nothing when it cannot be told
// (the file is missing, say).
std::optional<FileIdentity> IdentityOf(const std::string& input);

}  // namespace voxloom::cli
