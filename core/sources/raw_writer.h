#pragma once

#include "core/save/save.h"
#include "core/volume/volume.h"

namespace voxloom {

// The cells of volume as raw bytes of its depth, for SaveFile and other tools: 1, 2 or 4 bytes
// per cell, least significant byte first (little-endian, as a raw input is read unless told
// otherwise), x fastest, then y, then z, with no header: CellCount() times the cell's bytes in
// all. The contents refer to volume, which must outlive them.
FileContents RawContents(const Volume& volume);

}  // namespace voxloom
