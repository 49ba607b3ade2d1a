#pragma once

#include <cstdint>

#include "core/voxel_cell.h"
#include "core/detail/field_scanner.h"

namespace voxloom {

// How the readers turn a field into the value their buffers hold, so that one parser serves
// every depth and both kinds of field. A codec names the field it reads (Field), the value it
// yields (Value), and converts both a field and a run of bare digits (always below 10000).

// Whole-number fields clamped into a cell of the given depth.
template <DepthCell Cell>
struct WholeCells {
  using Field = std::int32_t;
  using Value = Cell;
  static constexpr Value FromDigits(std::uint32_t digits) noexcept {
    return ClampToCell<Cell>(static_cast<std::int32_t>(digits));
  }
  static constexpr Value FromField(Field field) noexcept { return ClampToCell<Cell>(field); }
};

// Real fields kept as they are, for a range to be found or applied later.
struct RealValues {
  using Field = double;
  using Value = double;
  static constexpr Value FromDigits(std::uint32_t digits) noexcept { return digits; }
  static constexpr Value FromField(Field field) noexcept { return field; }
};

template <class Codec>
using ScannerFor = BasicFieldScanner<typename Codec::Field>;

}  // namespace voxloom
