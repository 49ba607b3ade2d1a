#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/df3_writer.h"

namespace voxloom {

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
// A link that points to no file yet is followed by creating that file empty. Fails with the
// system's error, for example "Too many levels of symbolic links" for a loop.
SaveResult FindSaveTarget(const std::filesystem::path& path, SaveTarget& target);

}  // namespace voxloom
