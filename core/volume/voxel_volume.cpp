/*
 * Keeps the declared sizes and the real grid as two separate states: SetDims writes only the
 * first, Resize only the second, and GridMatchesDims compares them. SetCell and GetCell pass
 * through Contains, which asks the grid's extents, so they stay inside the block even while the
 * two disagree.
 */
#include "core/volume/voxel_volume.h"

namespace voxloom {

VoxelVolume::VoxelVolume() noexcept : VoxelVolume(kMaxCells) {}

VoxelVolume::VoxelVolume(std::size_t cellLimit) noexcept : grid_(CellDepth::k8, cellLimit) {
  // Should even a one-cell allocation fail, the extents stay 0 and every cell access fails
  // rather than touching a null block.
  Resize(1, 1, 1);
}

void VoxelVolume::SetDims(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  xDim_ = x;
  yDim_ = y;
  zDim_ = z;
}

bool VoxelVolume::Resize(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  return grid_.Resize(x, y, z);
}

bool VoxelVolume::Contains(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept {
  return x >= 0 && y >= 0 && z >= 0 && x < ExtentX() && y < ExtentY() && z < ExtentZ();
}

bool VoxelVolume::SetCell(std::int32_t x, std::int32_t y, std::int32_t z,
                          Cell value) noexcept {
  // CellIndex checks nothing itself: in a 4 x 3 x 2 grid, (4, 0, 0) would give index 4, which is
  // cell (0, 1, 0).
  if (!Contains(x, y, z)) return false;
  MutableVoxelData()[CellIndex(x, y, z)] = value;
  return true;
}

std::optional<Cell> VoxelVolume::GetCell(std::int32_t x, std::int32_t y,
                                         std::int32_t z) const noexcept {
  if (!Contains(x, y, z)) return std::nullopt;
  return VoxelData()[CellIndex(x, y, z)];
}

bool VoxelVolume::GridMatchesDims() const noexcept {
  return xDim_ == ExtentX() && yDim_ == ExtentY() && zDim_ == ExtentZ();
}

}  // namespace voxloom
