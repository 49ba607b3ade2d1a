#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace voxloom {

// The value one cell of the window's volume holds: a density of 0..255, one byte, as a df3
// file of one byte per cell stores it. The volume, the readers and their buffers all hold such
// cells as this type and make them with ClampToCell.
using Cell = std::uint8_t;

// How many bits a df3 cell holds. POV-Ray tells the three apart by the file's length alone
// (1, 2 or 4 bytes per cell after the header) and divides a value by 255, 65535 or 4294967295.
enum class CellDepth : std::uint8_t { k8 = 8, k16 = 16, k32 = 32 };

// The depth of the given number of bits, or nothing unless it is 8, 16 or 32.
constexpr std::optional<CellDepth> DepthOfBits(long bits) noexcept {
  switch (bits) {
    case 8: return CellDepth::k8;
    case 16: return CellDepth::k16;
    case 32: return CellDepth::k32;
    default: return std::nullopt;
  }
}

constexpr std::size_t BytesPerCell(CellDepth depth) noexcept {
  return static_cast<std::size_t>(depth) / 8;
}

// The largest value a cell of the depth holds: 255, 65535 or 4294967295.
constexpr std::uint32_t MaxCellValue(CellDepth depth) noexcept {
  return depth == CellDepth::k8    ? 0xFFu
         : depth == CellDepth::k16 ? 0xFFFFu
                                  : 0xFFFFFFFFu;
}

// The cell types, one per depth, Cell the first of them. A cell holds its value in the
// machine's own byte order; only the df3 file puts the most significant byte first.
template <class DeepCell>
concept DepthCell = std::same_as<DeepCell, std::uint8_t> ||
                    std::same_as<DeepCell, std::uint16_t> || std::same_as<DeepCell, std::uint32_t>;

template <DepthCell DeepCell>
inline constexpr CellDepth kDepthOf = sizeof(DeepCell) == 1   ? CellDepth::k8
                                     : sizeof(DeepCell) == 2 ? CellDepth::k16
                                                             : CellDepth::k32;

// A whole number read from a text as a cell of the type holds it: below 0 becomes 0, above
// the largest cell value becomes that value.
template <DepthCell DeepCell = Cell>
constexpr DeepCell ClampToCell(std::int64_t value) noexcept {
  constexpr std::int64_t kLargest = std::numeric_limits<DeepCell>::max();
  return static_cast<DeepCell>(value < 0 ? 0 : value > kLargest ? kLargest : value);
}

}  // namespace voxloom
