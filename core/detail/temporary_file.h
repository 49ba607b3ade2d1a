#pragma once

#include <string>

#include "core/df3_writer.h"
#include "core/detail/save_folder.h"
#include "core/detail/unique_fd.h"

namespace voxloom {

// A new file in a folder that nobody sees until it is given its final name. It is created
// without a name where the file system allows (O_TMPFILE), so that a crash or a kill leaves
// nothing behind; elsewhere under a hidden name of fixed length. Created readable and writable
// by its owner alone. Unless it was given its name, it is removed when the object goes.
class TemporaryFile {
 public:
  // Creates the file in folder, for the file shown as shownFile in a failure's reason. Where
  // only a named file is possible and allowNamed is false (a folder that would not let it be
  // removed again), fails with EPERM before anything exists.
  static SaveResult Create(const SaveFolder& folder, bool allowNamed,
                           const std::string& shownFile, TemporaryFile& file);

  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  int Fd() const noexcept { return fd_.Get(); }
  // True when the file has had a name from the start.
  bool IsNamed() const noexcept { return !name_.empty(); }

  // Gives the file the name in its folder. When replace is false, an existing file of that
  // name makes it fail; when true, that file is replaced in one step. 0 or the system's error
  // number; on failure the temporary keeps no name.
  int GiveName(const std::string& name, bool replace);

 private:
  // Removes the temporary's own name, if it has one.
  void RemoveName() noexcept;

  const SaveFolder* folder_ = nullptr;
  UniqueFd fd_;
  std::string name_;
};

}  // namespace voxloom
