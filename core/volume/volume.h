#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/volume/cell.h"
#include "core/volume/voxel_volume.h"

namespace voxloom {

// A block of density cells of 8, 16 or 32 bits each, for df3 files deeper than the window's
// one byte per cell. Unlike VoxelVolume its sizes and its grid never disagree: both change
// together, by Resize, and only when it succeeds. Cells are in CellIndex order, x fastest.
class DeepVolume {
 public:
  // An empty volume of sizes 0, 0, 0 and no cells; Resize refuses grids of more than
  // cellLimit cells (at most kMaxCells).
  explicit DeepVolume(Df3Depth depth, std::size_t cellLimit = kMaxCells) noexcept;

  DeepVolume(DeepVolume&&) noexcept = default;
  DeepVolume& operator=(DeepVolume&&) noexcept = default;
  DeepVolume(const DeepVolume&) = delete;
  DeepVolume& operator=(const DeepVolume&) = delete;

  Df3Depth Depth() const noexcept { return depth_; }
  std::int32_t XDim() const noexcept { return xDim_; }
  std::int32_t YDim() const noexcept { return yDim_; }
  std::int32_t ZDim() const noexcept { return zDim_; }
  std::size_t CellCount() const noexcept { return cellCount_; }

  // Makes the volume x by y by z zero cells. Fails, changing nothing, when a size is 0 or
  // negative, when the cell count overflows or exceeds the cell limit, or when the block cannot
  // be allocated. The zero block costs memory only once its pages are written.
  bool Resize(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

  // The cells as the type of the volume's depth; empty when Cell is of another depth.
  template <DepthCell Cell>
  std::span<const Cell> Cells() const noexcept {
    if (kDepthOf<Cell> != depth_ || !block_) return {};
    return {static_cast<const Cell*>(block_.get()), cellCount_};
  }
  template <DepthCell Cell>
  std::span<Cell> MutableCells() noexcept {
    if (kDepthOf<Cell> != depth_ || !block_) return {};
    return {static_cast<Cell*>(block_.get()), cellCount_};
  }

  // The value of the cell at index (CellIndex order), whatever the depth; index must be
  // below CellCount().
  std::uint32_t CellValue(std::size_t index) const noexcept;

 private:
  struct FreeBlock {
    void operator()(void* block) const noexcept { std::free(block); }
  };

  Df3Depth depth_;
  std::size_t cellLimit_;
  std::int32_t xDim_ = 0;
  std::int32_t yDim_ = 0;
  std::int32_t zDim_ = 0;
  std::size_t cellCount_ = 0;
  std::unique_ptr<void, FreeBlock> block_;
};

}  // namespace voxloom
