/*
 * Both transforms move whole rows of x values, which CellIndex order keeps contiguous, and run
 * inside Volume::Visit so that one body serves all three depths. PadVolume settles the sizes first
 * and then copies into a new volume. FlipY swaps rows within the volume's own block and allocates
 * no second grid.
 */
#include "core/volume/transforms.h"

#include <algorithm>
#include <array>
#include <span>

namespace voxloom {
namespace {

using Sizes = std::array<std::int32_t, 3>;

// The sizes grown by the border on both sides, or nothing when one would pass the 32-bit range.
std::optional<Sizes> PaddedSizes(const Sizes& sizes, std::int32_t border) {
  if (border < 0) return std::nullopt;
  Sizes padded{};
  for (int i = 0; i < 3; ++i) {
    // The doubled border is taken in 64 bits, so only the final sum can fail to fit: size 10 with
    // border 3 gives 16.
    if (__builtin_add_overflow(sizes[i], 2 * std::int64_t{border}, &padded[i])) {
      return std::nullopt;
    }
  }
  return padded;
}

}  // namespace

std::optional<Volume> PadVolume(const Volume& volume, std::int32_t border) noexcept {
  const std::optional<Sizes> sizes = PaddedSizes(volume.Sizes(), border);
  Volume padded(volume.Depth());
  // Resize hands out zero cells, so the border is never written. Sizes 0, 0, 0 with border 1 give
  // 2 x 2 x 2 zeros, and the loops below copy nothing.
  if (!sizes || !padded.Resize((*sizes)[0], (*sizes)[1], (*sizes)[2])) return std::nullopt;
  volume.Visit([&](auto from) {
    const std::span<CellOf<decltype(from)>> to = padded.MutableCells<CellOf<decltype(from)>>();
    const auto rowLength = static_cast<std::size_t>(volume.XSize());
    for (std::int32_t z = 0; z < volume.ZSize(); ++z) {
      for (std::int32_t y = 0; y < volume.YSize(); ++y) {
        std::copy_n(from.data() + volume.CellIndex(0, y, z), rowLength,
                    to.data() + padded.CellIndex(border, y + border, z + border));
      }
    }
  });
  return padded;
}

void FlipY(Volume& volume) noexcept {
  volume.Visit([&volume](auto cells) {
    const auto rowLength = static_cast<std::size_t>(volume.XSize());
    for (std::int32_t z = 0; z < volume.ZSize(); ++z) {
      // Stops at the middle: of 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays.
      for (std::int32_t low = 0, high = volume.YSize() - 1; low < high; ++low, --high) {
        std::swap_ranges(cells.data() + volume.CellIndex(0, low, z),
                         cells.data() + volume.CellIndex(0, low, z) + rowLength,
                         cells.data() + volume.CellIndex(0, high, z));
      }
    }
  });
}

}  // namespace voxloom
