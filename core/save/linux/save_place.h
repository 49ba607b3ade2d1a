#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/save/linux/unique_fd.h"

namespace voxloom::detail {

// Why a step of a save failed: the system's error number (0 for none) and a note that says
// more, or instead of the system's text when the error number is kOwnText.
struct SaveError {
  static constexpr int kOwnText = -1;
  SaveError() = default;
  SaveError(int systemError, std::string text = {}) : error(systemError), note(std::move(text)) {}
  int error = 0;
  std::string note;
  explicit operator bool() const noexcept { return error != 0; }
};

// The file a save writes, once the path's symbolic links have been followed.
struct SaveTarget {
  // The folder that holds the file, or is to hold it, and the file's name in that folder.
  std::filesystem::path folder;
  std::string name;
  // The file there now; nothing when there is none yet.
  std::optional<struct stat> existing;
  // The file was created empty just now, through a link that pointed nowhere yet; a save
  // that fails removes it again.
  bool createdThroughLink = false;
};

// Finds where a save to path lands. A symbolic link at path is followed only by the kernel
// itself, with every check it applies to a link (fs.protected_symlinks in a sticky folder, the
// depth that makes a loop), and the file it reaches is read back from the open descriptor.
// A link that points to no file yet is followed by creating that file empty. 0, or the
// system's error number (ELOOP for a loop).
int FindSaveTarget(const std::filesystem::path& path, SaveTarget& target);

// The open descriptor of this process that path names through /proc/PID/fd, after any links
// (/dev/stdout, /dev/fd/3, /proc/self/fd/1), or -1 when it names none.
int OwnDescriptorNamed(const std::filesystem::path& path);

// The folder a save writes into, held open so that every step works on the same folder
// whatever happens to its path meanwhile.
class SaveFolder {
 public:
  // Opens path. A folder that may be searched but not listed is still usable, though it cannot
  // then be synced or asked for its attributes. 0, or the system's error number.
  int Open(const std::filesystem::path& path);

  int Fd() const noexcept { return fd_.Get(); }

  // True when the folder only lets entries be added (chattr +a): a file in it can be neither
  // renamed over nor removed.
  bool IsAppendOnly() const noexcept;

  // Makes the folder's entries durable, so that a new name survives a crash. 0 or the system's
  // error number.
  int Sync() const noexcept;

 private:
  UniqueFd fd_;
  bool listable_ = false;
};

}  // namespace voxloom::detail
