#pragma once

#include <cstdint>
#include <string>

#include "core/df3_writer.h"
#include "core/detail/content_writer.h"
#include "core/detail/save_folder.h"
#include "core/detail/save_target.h"

namespace voxloom {

// Overwrites the existing file target in folder with size bytes from write, keeping the file
// itself (its owner, group, mode and links), then cuts it to size and syncs its data: the way
// to save a file whose owner a replacement could not keep. Room is reserved first, so that a
// full disk fails before the old bytes are touched; a write error after that leaves the file
// damaged, which is the price of keeping it. Fails touching nothing when the file cannot be
// opened for writing or is no longer the file target names.
SaveResult WriteInPlace(const SaveFolder& folder, const SaveTarget& target,
                        const std::string& shownFile, std::uint64_t size,
                        const ContentWriter& write);

}  // namespace voxloom
