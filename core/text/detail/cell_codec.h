#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/volume/cell.h"
#include "core/text/detail/field_scanner.h"

namespace voxloom::detail {

// How the readers turn a field into the value their buffers hold, so that one parser serves
// every depth and both kinds of field. A codec names the field it reads (Field), the value it
// yields (Value), converts both a field and a run of bare digits (always below 10000), and
// tells which of them it clamps, so that the readers can count the cells clamped.

// Whole-number fields clamped into a cell of the given depth; 32-bit cells read wide fields,
// so that every value they hold reads back.
template <DepthCell Cell>
struct WholeCells {
  using Field = std::conditional_t<sizeof(Cell) == 4, std::int64_t, std::int32_t>;
  using Value = Cell;
  static constexpr Value FromDigits(std::uint32_t digits) noexcept {
    return ClampToCell<Cell>(digits);
  }
  static constexpr Value FromField(Field field) noexcept { return ClampToCell<Cell>(field); }
  static constexpr bool ClampsDigits(std::uint32_t digits) noexcept {
    return digits > std::numeric_limits<Cell>::max();
  }
  static constexpr bool ClampsField(Field field) noexcept {
    return field < 0 || static_cast<std::int64_t>(field) > std::int64_t{std::numeric_limits<Cell>::max()};
  }
};

// Real fields kept as they are, for a range to be found or applied later (where the range's
// mapping counts what it clamps).
struct RealValues {
  using Field = double;
  using Value = double;
  static constexpr Value FromDigits(std::uint32_t digits) noexcept { return digits; }
  static constexpr Value FromField(Field field) noexcept { return field; }
  static constexpr bool ClampsDigits(std::uint32_t) noexcept { return false; }
  static constexpr bool ClampsField(Field) noexcept { return false; }
};

template <class Codec>
using ScannerFor = BasicFieldScanner<typename Codec::Field>;

}  // namespace voxloom::detail
