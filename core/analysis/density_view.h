#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/volume/voxel_volume.h"

namespace voxloom {

// A read-only look at a block of density cells as POV-Ray sees them: sizes along x, y and z,
// and cells of 1, 2 or 4 bytes each, most significant byte first, x varying fastest, then y,
// then z. It owns nothing; the block must outlive it.
struct DensityView {
  std::int32_t xSize = 0;
  std::int32_t ySize = 0;
  std::int32_t zSize = 0;
  // 1, 2 or 4.
  int bytesPerCell = 1;
  // xSize * ySize * zSize * bytesPerCell bytes.
  std::span<const std::uint8_t> cells;

  std::size_t CellCount() const noexcept { return cells.size() / bytesPerCell; }
  // The cell's value, 0..FullScale().
  std::uint32_t Value(std::size_t index) const noexcept;
  std::uint32_t Value(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept;
  // The value POV-Ray reads as density 1: 255, 65535 or 4294967295.
  std::uint32_t FullScale() const noexcept;
  // 8, 16 or 32.
  int Bits() const noexcept { return 8 * bytesPerCell; }
};

// Rows y0 .. y0 + rows.ySize - 1 of layer z of a volume of `volumeSizes` cells, as a view of
// xSize x rows x 1 cells.
struct DensityBand {
  DensityView rows;
  std::array<std::int32_t, 3> volumeSizes{};
  std::int32_t y0 = 0;
  std::int32_t z = 0;
};

// The volume's cells as a view of one byte per cell, or nothing when its grid does not match
// its declared sizes (a failed load), since then the grid is not the volume a df3 file holds.
std::optional<DensityView> ViewOf(const VoxelVolume& volume) noexcept;

}  // namespace voxloom
