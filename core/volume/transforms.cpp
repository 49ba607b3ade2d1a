#include "core/volume/transforms.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace voxloom {
namespace {

using Sizes = std::array<std::int32_t, 3>;

// A volume's cells as bytes, whatever their depth: every transform here moves whole rows of x,
// so it never needs to know what a cell holds. Byte is const for a volume that is only read.
template <class Byte>
struct CellBytes {
  Sizes sizes;
  std::size_t bytesPerCell;
  Byte* data;

  std::size_t RowLength() const { return static_cast<std::size_t>(sizes[0]) * bytesPerCell; }
  Byte* Row(std::int32_t y, std::int32_t z) const {
    return data + RowLength() * (static_cast<std::size_t>(y) +
                                 static_cast<std::size_t>(sizes[1]) * static_cast<std::size_t>(z));
  }
};

CellBytes<const std::uint8_t> BytesOf(const VoxelVolume& volume) {
  return {{volume.XDim(), volume.YDim(), volume.ZDim()}, 1, volume.VoxelData().data()};
}

CellBytes<std::uint8_t> BytesOf(VoxelVolume& volume) {
  return {{volume.XDim(), volume.YDim(), volume.ZDim()}, 1, volume.MutableVoxelData().data()};
}

// Volume is DeepVolume or const DeepVolume.
template <class Volume>
auto BytesOf(Volume& volume) {
  constexpr bool kReadOnly = std::is_const_v<Volume>;
  using Byte = std::conditional_t<kReadOnly, const std::uint8_t, std::uint8_t>;
  const auto bytes = [&volume](auto cell) {
    using DeepCell = decltype(cell);
    if constexpr (kReadOnly) {
      return reinterpret_cast<Byte*>(volume.template Cells<DeepCell>().data());
    } else {
      return reinterpret_cast<Byte*>(volume.template MutableCells<DeepCell>().data());
    }
  };
  Byte* data = volume.Depth() == Df3Depth::k8    ? bytes(std::uint8_t{})
               : volume.Depth() == Df3Depth::k16 ? bytes(std::uint16_t{})
                                                 : bytes(std::uint32_t{});
  return CellBytes<Byte>{{volume.XDim(), volume.YDim(), volume.ZDim()},
                         BytesPerCell(volume.Depth()), data};
}

// The sizes grown by the border on both sides, or nothing when one would pass the 32-bit range.
std::optional<Sizes> PaddedSizes(const Sizes& sizes, std::int32_t border) {
  if (border < 0) return std::nullopt;
  Sizes padded{};
  for (int i = 0; i < 3; ++i) {
    if (__builtin_add_overflow(sizes[i], 2 * std::int64_t{border}, &padded[i])) {
      return std::nullopt;
    }
  }
  return padded;
}

// Copies every row of `from` to its place inside the border of `to`, which is all zeros.
void CopyInside(const CellBytes<const std::uint8_t>& from, const CellBytes<std::uint8_t>& to,
                std::int32_t border) {
  const std::size_t shift = static_cast<std::size_t>(border) * from.bytesPerCell;
  for (std::int32_t z = 0; z < from.sizes[2]; ++z) {
    for (std::int32_t y = 0; y < from.sizes[1]; ++y) {
      std::memcpy(to.Row(y + border, z + border) + shift, from.Row(y, z), from.RowLength());
    }
  }
}

void MirrorRows(const CellBytes<std::uint8_t>& cells) {
  for (std::int32_t z = 0; z < cells.sizes[2]; ++z) {
    for (std::int32_t low = 0, high = cells.sizes[1] - 1; low < high; ++low, --high) {
      std::swap_ranges(cells.Row(low, z), cells.Row(low, z) + cells.RowLength(),
                       cells.Row(high, z));
    }
  }
}

}  // namespace

std::optional<VoxelVolume> PadVolume(const VoxelVolume& volume, std::int32_t border) noexcept {
  if (!volume.GridMatchesDims()) return std::nullopt;
  const std::optional<Sizes> sizes =
      PaddedSizes({volume.XDim(), volume.YDim(), volume.ZDim()}, border);
  VoxelVolume padded;
  if (!sizes || !padded.Resize((*sizes)[0], (*sizes)[1], (*sizes)[2])) return std::nullopt;
  padded.SetDims((*sizes)[0], (*sizes)[1], (*sizes)[2]);
  CopyInside(BytesOf(volume), BytesOf(padded), border);
  return padded;
}

std::optional<DeepVolume> PadVolume(const DeepVolume& volume, std::int32_t border) noexcept {
  const std::optional<Sizes> sizes =
      PaddedSizes({volume.XDim(), volume.YDim(), volume.ZDim()}, border);
  DeepVolume padded(volume.Depth());
  if (!sizes || !padded.Resize((*sizes)[0], (*sizes)[1], (*sizes)[2])) return std::nullopt;
  if (volume.CellCount() > 0) {
    CopyInside(BytesOf(volume), BytesOf(padded), border);
  }
  return padded;
}

bool FlipY(VoxelVolume& volume) noexcept {
  if (!volume.GridMatchesDims()) return false;
  MirrorRows(BytesOf(volume));
  return true;
}

void FlipY(DeepVolume& volume) noexcept {
  if (volume.CellCount() > 0) MirrorRows(BytesOf(volume));
}

}  // namespace voxloom
