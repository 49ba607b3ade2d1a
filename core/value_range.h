#pragma once

#include <cstdint>

#include "core/voxel_cell.h"

namespace voxloom {

// A span of real values, min and max included.
struct ValueRange {
  double min = 0;
  double max = 0;

  // The smallest range holding both.
  ValueRange Union(const ValueRange& other) const noexcept {
    return {other.min < min ? other.min : min, other.max > max ? other.max : max};
  }
};

// Maps real values linearly onto the cells of a depth: range.min becomes 0, range.max the
// depth's largest value, and everything between is rounded to the nearest whole number (a
// half rounds up). Values outside the range are clamped to its ends, and said to be. A range
// whose ends are equal maps that value to 0 and never divides by zero.
class RangeMapping {
 public:
  RangeMapping(const ValueRange& range, Df3Depth depth) noexcept
      : min_(range.min),
        max_(range.max),
        top_(MaxCellValue(depth)),
        scale_(range.max > range.min ? top_ / (range.max - range.min) : 0) {}

  // The cell value of value; sets clamped (and leaves it alone otherwise) when value lies
  // outside the range.
  std::uint32_t Map(double value, bool& clamped) const noexcept {
    if (value < min_) {
      clamped = true;
      return 0;
    }
    if (value > max_) {
      clamped = true;
      return static_cast<std::uint32_t>(top_);
    }
    // Rounding may carry a value just below max a hair above the top.
    const double scaled = (value - min_) * scale_ + 0.5;
    return scaled >= top_ ? static_cast<std::uint32_t>(top_) : static_cast<std::uint32_t>(scaled);
  }

 private:
  double min_;
  double max_;
  double top_;
  double scale_;
};

}  // namespace voxloom
