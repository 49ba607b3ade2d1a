#pragma once

#include <optional>

#include "core/save/save.h"
#include "core/volume/volume.h"

namespace voxloom {

// The voxel text of volume in the customary layout, for SaveFile: the line "X,Y,Z" of its
// sizes, then one line per row of x values (x fastest, then y, then z), the values written as
// whole decimal numbers separated by commas, every line ending in a line feed. ReadVoxelText
// at the volume's depth reads the same volume back, so a df3 file goes to text and back byte
// for byte, but for 32-bit cells above 2147483647, which it refuses as outside the signed
// 32-bit range of its fields. The text is made as it is written, a buffer at a time, never whole in memory; the
// contents refer to volume, which must outlive them. Nothing, with why in refused
// (kSizeOutOfRange), when the volume has no cells, since voxel text has sizes of 1 or more.
std::optional<FileContents> VoxelTextContents(const Volume& volume, SaveResult& refused);

}  // namespace voxloom
