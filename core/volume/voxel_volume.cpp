#include "core/volume/voxel_volume.h"

#include <algorithm>

#include "core/volume/detail/kernel_hints.h"

namespace voxloom {

std::optional<std::size_t> CellCount(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  if (x <= 0 || y <= 0 || z <= 0) return std::nullopt;
  std::size_t count = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(x), static_cast<std::size_t>(y), &count) ||
      __builtin_mul_overflow(count, static_cast<std::size_t>(z), &count)) {
    return std::nullopt;
  }
  return count;
}

std::string GridCannotBeHeld(std::int64_t x, std::int64_t y, std::int64_t z) {
  return "a grid of " + std::to_string(x) + " x " + std::to_string(y) + " x " +
         std::to_string(z) + " cells cannot be held in memory";
}

VoxelVolume::VoxelVolume() noexcept : VoxelVolume(kMaxCells) {}

VoxelVolume::VoxelVolume(std::size_t cellLimit) noexcept
    : cellLimit_(std::clamp(cellLimit, std::size_t{1}, kMaxCells)) {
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
  const std::optional<std::size_t> count = CellCount(x, y, z);
  if (!count || *count > cellLimit_) return false;
  // calloc hands out fresh zero pages from the kernel for large blocks, so the zero fill
  // costs nothing until a cell is written.
  std::unique_ptr<Cell, FreeBlock> block(static_cast<Cell*>(std::calloc(*count, sizeof(Cell))));
  if (!block) return false;
  detail::AdviseHugePages(block.get(), *count * sizeof(Cell));
  block_ = std::move(block);
  extentX_ = x;
  extentY_ = y;
  extentZ_ = z;
  return true;
}

bool VoxelVolume::Contains(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept {
  return x >= 0 && y >= 0 && z >= 0 && x < extentX_ && y < extentY_ && z < extentZ_;
}

std::size_t VoxelVolume::CellIndex(std::int32_t x, std::int32_t y,
                                   std::int32_t z) const noexcept {
  return static_cast<std::size_t>(x) +
         static_cast<std::size_t>(extentX_) *
             (static_cast<std::size_t>(y) +
              static_cast<std::size_t>(extentY_) * static_cast<std::size_t>(z));
}

bool VoxelVolume::SetCell(std::int32_t x, std::int32_t y, std::int32_t z,
                          Cell value) noexcept {
  if (!Contains(x, y, z)) return false;
  block_.get()[CellIndex(x, y, z)] = value;
  return true;
}

std::optional<Cell> VoxelVolume::GetCell(std::int32_t x, std::int32_t y,
                                         std::int32_t z) const noexcept {
  if (!Contains(x, y, z)) return std::nullopt;
  return block_.get()[CellIndex(x, y, z)];
}

std::span<const Cell> VoxelVolume::VoxelData() const noexcept {
  return {block_.get(), block_ ? CellIndex(0, 0, extentZ_) : 0};
}

std::span<Cell> VoxelVolume::MutableVoxelData() noexcept {
  return {block_.get(), block_ ? CellIndex(0, 0, extentZ_) : 0};
}

bool VoxelVolume::GridMatchesDims() const noexcept {
  return xDim_ == extentX_ && yDim_ == extentY_ && zDim_ == extentZ_;
}

}  // namespace voxloom
