#pragma once

#include <cstdint>
#include <limits>

namespace voxloom {

// The value one cell of a volume holds: a density of 0..255, one byte, as a df3 file of one
// byte per cell stores it. The volume, the readers and their buffers all hold cells as this
// type and make them with ClampToCell, so that another depth is a change here alone.
using Cell = std::uint8_t;

// A value read from a text as a cell holds it: below 0 becomes 0, above the largest cell
// value becomes that value.
constexpr Cell ClampToCell(std::int32_t value) noexcept {
  constexpr std::int32_t kLargest = std::numeric_limits<Cell>::max();
  return static_cast<Cell>(value < 0 ? 0 : value > kLargest ? kLargest : value);
}

}  // namespace voxloom
