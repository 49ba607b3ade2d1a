#pragma once

#include <cstdint>
#include <optional>

#include "core/volume/volume.h"
#include "core/volume/voxel_volume.h"

namespace voxloom {

// The volume inside a border of `border` zero cells on each of its six faces: every size grows
// by 2 * border and cell (x, y, z) moves to (x + border, y + border, z + border). A border
// keeps POV-Ray's trilinear and tricubic interpolation, which wrap around to the opposite face,
// from carrying one face's cells onto the other. Nothing when border is negative, when the
// volume's grid does not match its sizes (a failed load), or when the padded grid would be too
// large or cannot be allocated; the volume is only read. A deep volume keeps its depth.
std::optional<VoxelVolume> PadVolume(const VoxelVolume& volume, std::int32_t border) noexcept;
std::optional<DeepVolume> PadVolume(const DeepVolume& volume, std::int32_t border) noexcept;

// Mirrors the volume along y in place, so that layer y becomes layer YDim - 1 - y: data laid
// out like an image, row 0 at the top, then stands the right way up in POV-Ray, whose y index
// 0 is the bottom. False, changing nothing, when the grid does not match the sizes.
bool FlipY(VoxelVolume& volume) noexcept;
void FlipY(DeepVolume& volume) noexcept;

}  // namespace voxloom
