#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/volume/cell.h"
#include "core/volume/volume.h"

namespace voxloom {

// The one document of the window: the declared sizes of a block of density cells and the grid
// of its cell values, an 8-bit Volume. The two are kept apart on purpose: a failed load may
// leave sizes that the grid does not match, and every operation here is defined for that case.
class VoxelVolume {
 public:
  // The start-up state: sizes 0, 0, 0 and a 1 x 1 x 1 grid holding 0.
  VoxelVolume() noexcept;
  // As above, with Resize refusing grids of more than cellLimit cells (at most kMaxCells).
  explicit VoxelVolume(std::size_t cellLimit) noexcept;

  VoxelVolume(VoxelVolume&&) noexcept = default;
  VoxelVolume& operator=(VoxelVolume&&) noexcept = default;
  VoxelVolume(const VoxelVolume&) = delete;
  VoxelVolume& operator=(const VoxelVolume&) = delete;

  // The declared sizes, as last stored by SetDims.
  std::int32_t XDim() const noexcept { return xDim_; }
  std::int32_t YDim() const noexcept { return yDim_; }
  std::int32_t ZDim() const noexcept { return zDim_; }

  // Stores the three sizes as given, with no check; the grid is left alone.
  void SetDims(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

  // Replaces the grid by a zero-filled grid of extents x, y, z. Fails (returning false and
  // leaving the previous grid exactly as it was) when a size is 0 or negative, when the cell
  // count overflows or exceeds the cell limit, or when the block cannot be allocated. Never
  // touches XDim, YDim, ZDim.
  bool Resize(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

  // Cell access, checked against the grid's own extents (never against XDim, YDim, ZDim).
  // An index below 0 or not below its extent fails and changes nothing.
  bool SetCell(std::int32_t x, std::int32_t y, std::int32_t z, Cell value) noexcept;
  std::optional<Cell> GetCell(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept;

  // The grid's extents; each is at least 1 (0 only should the start-up cell fail to allocate).
  std::int32_t ExtentX() const noexcept { return grid_.XSize(); }
  std::int32_t ExtentY() const noexcept { return grid_.YSize(); }
  std::int32_t ExtentZ() const noexcept { return grid_.ZSize(); }

  // Position of cell (x, y, z) in the block: x varies fastest, then y, then z. The indices
  // must lie inside the grid.
  std::size_t CellIndex(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept {
    return grid_.CellIndex(x, y, z);
  }

  // The whole block in CellIndex order.
  std::span<const Cell> VoxelData() const noexcept { return grid_.Cells<Cell>(); }
  // The same block, writable, for readers that fill it front to back.
  std::span<Cell> MutableVoxelData() noexcept { return grid_.MutableCells<Cell>(); }

  // The grid as a volume of its own extents.
  const Volume& Grid() const noexcept { return grid_; }

  // True when the grid's extents equal the declared sizes, so that the block is exactly
  // the cells a df3 file of these sizes holds.
  bool GridMatchesDims() const noexcept;

 private:
  bool Contains(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept;

  std::int32_t xDim_ = 0;
  std::int32_t yDim_ = 0;
  std::int32_t zDim_ = 0;
  Volume grid_;
};

}  // namespace voxloom
