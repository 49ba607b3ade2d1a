#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/sources/image_stack.h"
#include "core/sources/sample_source.h"

namespace voxloom::cli {

// True when input names a folder, which voxloom-cli reads as one image stack.
bool IsFolderInput(const std::string& input);

// The images of a folder given as input.
struct FolderStack {
  // Its PNG and TIFF files (by their names' endings) in natural order of their names, each
  // as the folder's name as given joined to its own; hidden files (a leading dot, as macOS
  // leaves "._slice1.png" beside each copied file), folders and every other file are passed
  // over.
  std::vector<std::string> files;
  // Why there are none: the folder cannot be listed or holds no image.
  std::string error;
};
FolderStack ListFolderStack(const std::string& folder);

// Opens files (a folder's images, or those given with --stack) as one stack through channel.
// Every reason about one slice ("slice 12: ...", from the open or a later read) of a stack of
// several files names the file holding it after the number ("slice 12 (ct/s12.png): ..."),
// since the input is shown as the folder or the first file.
OpenedSource OpenStackInput(const std::vector<std::string>& files,
                            std::optional<ImageChannel> channel);

}  // namespace voxloom::cli
