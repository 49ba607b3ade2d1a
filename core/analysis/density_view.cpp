/*
 * Reads cells out of a packed block of big-endian values, and presents a volume with one byte per
 * cell as such a block. Indices and coordinates are not checked, so the caller keeps them in
 * range.
 */
#include "core/analysis/density_view.h"

namespace voxloom {

std::uint32_t DensityView::Value(std::size_t index) const noexcept {
  const std::uint8_t* cell = cells.data() + index * bytesPerCell;
  std::uint32_t value = 0;
  // Bytes 01 02 give 1 * 256 + 2 = 258.
  for (int i = 0; i < bytesPerCell; ++i) value = (value << 8) | cell[i];
  return value;
}

std::uint32_t DensityView::Value(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept {
  return Value(static_cast<std::size_t>(x) +
               static_cast<std::size_t>(xSize) *
                   (static_cast<std::size_t>(y) +
                    static_cast<std::size_t>(ySize) * static_cast<std::size_t>(z)));
}

std::uint32_t DensityView::FullScale() const noexcept {
  // Shifting a 32-bit one by 32 is undefined, so four-byte cells take their maximum directly.
  return bytesPerCell >= 4 ? UINT32_MAX : (std::uint32_t{1} << Bits()) - 1;
}

std::optional<DensityView> ViewOf(const VoxelVolume& volume) noexcept {
  if (!volume.GridMatchesDims()) return std::nullopt;
  return DensityView{volume.XDim(), volume.YDim(), volume.ZDim(), 1, volume.VoxelData()};
}

}  // namespace voxloom
