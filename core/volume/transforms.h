#pragma once

#include <cstdint>
#include <optional>

#include "core/volume/volume.h"

namespace voxloom {

// The volume inside a border of `border` zero cells on each of its six faces: every size grows
// by 2 * border and cell (x, y, z) moves to (x + border, y + border, z + border), at the same
// depth. A border keeps POV-Ray's trilinear and tricubic interpolation, which wrap around to the
// opposite face, from carrying one face's cells onto the other. Nothing when border is
// negative, or when the padded volume would be too large or cannot be allocated; the volume is
// only read.
std::optional<Volume> PadVolume(const Volume& volume, std::int32_t border) noexcept;

// Mirrors the volume along y in place, so that layer y becomes layer YSize - 1 - y: data laid
// out like an image, row 0 at the top, then stands the right way up in POV-Ray, whose y index
// 0 is the bottom.
void FlipY(Volume& volume) noexcept;

}  // namespace voxloom
