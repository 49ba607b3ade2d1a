/*
 * Pads and mirrors the window's 8-bit document row by row. Both functions first require the
 * declared sizes to equal the grid's extents, because their loops run over the former while
 * CellIndex works with the latter. PadVolume builds a new document; FlipY changes the given one,
 * or returns false and leaves it untouched.
 */
#include "core/volume_transforms.h"

#include <algorithm>
#include <cstring>

namespace voxloom {

std::optional<VoxelVolume> PadVolume(const VoxelVolume& volume, std::int32_t border) noexcept {
  if (border < 0 || !volume.GridMatchesDims()) return std::nullopt;
  std::int32_t sizes[3] = {volume.XDim(), volume.YDim(), volume.ZDim()};
  for (std::int32_t& size : sizes) {
    if (__builtin_add_overflow(size, 2 * std::int64_t{border}, &size)) return std::nullopt;
  }
  VoxelVolume padded;
  if (!padded.Resize(sizes[0], sizes[1], sizes[2])) return std::nullopt;
  // Resize leaves the declared sizes at 0, so without this the result would fail GridMatchesDims
  // and be refused by both functions here.
  padded.SetDims(sizes[0], sizes[1], sizes[2]);

  const std::span<const std::uint8_t> from = volume.VoxelData();
  const std::span<std::uint8_t> to = padded.MutableVoxelData();
  const std::size_t row = static_cast<std::size_t>(volume.XDim());
  for (std::int32_t z = 0; z < volume.ZDim(); ++z) {
    for (std::int32_t y = 0; y < volume.YDim(); ++y) {
      // The row length serves as a byte count because a cell is one byte. With border 1, a 2 x 2 x
      // 2 grid becomes 4 x 4 x 4 and its first row lands at index 1 + 4 * (1 + 4 * 1) = 21.
      std::memcpy(to.data() + padded.CellIndex(border, y + border, z + border),
                  from.data() + volume.CellIndex(0, y, z), row);
    }
  }
  return padded;
}

bool FlipY(VoxelVolume& volume) noexcept {
  if (!volume.GridMatchesDims()) return false;
  const std::span<std::uint8_t> cells = volume.MutableVoxelData();
  const std::size_t row = static_cast<std::size_t>(volume.XDim());
  for (std::int32_t z = 0; z < volume.ZDim(); ++z) {
    for (std::int32_t low = 0, high = volume.YDim() - 1; low < high; ++low, --high) {
      std::swap_ranges(cells.begin() + volume.CellIndex(0, low, z),
                       cells.begin() + volume.CellIndex(0, low, z) + row,
                       cells.begin() + volume.CellIndex(0, high, z));
    }
  }
  return true;
}

}  // namespace voxloom
