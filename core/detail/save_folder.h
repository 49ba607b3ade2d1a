#pragma once

#include <filesystem>
#include <string>

#include "core/df3_writer.h"
#include "core/detail/unique_fd.h"

namespace voxloom {

// The folder a save writes into, held open so that every step works on the same folder
// whatever happens to its path meanwhile.
class SaveFolder {
 public:
  // Opens path, the folder of the file shown as shownFile in a failure's reason. A folder that
  // may be searched but not listed is still usable, though it cannot then be synced or asked
  // for its attributes.
  static SaveResult Open(const std::filesystem::path& path, const std::string& shownFile,
                         SaveFolder& folder);

  int Fd() const noexcept { return fd_.Get(); }
  const std::filesystem::path& Path() const noexcept { return path_; }

  // True when the folder only lets entries be added (chattr +a): a file in it can be neither
  // renamed over nor removed.
  bool IsAppendOnly() const noexcept;

  // Makes the folder's entries durable, so that a new name survives a crash. 0 or the system's
  // error number.
  int Sync() const noexcept;

 private:
  UniqueFd fd_;
  bool listable_ = false;
  std::filesystem::path path_;
};

}  // namespace voxloom
