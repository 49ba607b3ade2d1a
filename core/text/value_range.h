#pragma once

#include <cmath>
#include <cstdint>

#include "core/volume/cell.h"

namespace voxloom {

// A span of real values, min and max included.
struct ValueRange {
  double min = 0;
  double max = 0;

  // The smallest range holding both.
  ValueRange Union(const ValueRange& other) const noexcept {
    return {other.min < min ? other.min : min, other.max > max ? other.max : max};
  }

  // Whether values can be mapped through the range: both ends finite, min not above max, and
  // max - min finite (ends further apart than the largest double cannot be divided by).
  bool IsMappable() const noexcept {
    return std::isfinite(min) && std::isfinite(max) && min <= max && std::isfinite(max - min);
  }
};

// Maps real values linearly onto the cells of a depth of d bits, as a user would write it with
// doubles in numpy:
//
//   cell = floor((value - min) * (2^d - 1) / (max - min) + 0.5)
//
// each operation rounded to the nearest double in that order, so min becomes 0, max the
// depth's largest value, and a value whose exact place is a half rounds up. Values outside the
// range are clamped to its ends, and said to be. A range whose ends are equal maps that value
// to 0. The range must be mappable (ValueRange::IsMappable).
//
// Where that arithmetic would overflow or lose bits to a subnormal (a range wider than about
// 1e289, or narrower than about 1e-289), value - min and max - min are first scaled by one
// power of two, which changes no rounding: every value of every mappable range gets the cell
// the formula gives with an unbounded exponent, which is numpy's own wherever numpy's
// doubles neither overflow nor underflow.
class RangeMapping {
 public:
  RangeMapping(const ValueRange& range, CellDepth depth) noexcept
      : min_(range.min),
        max_(range.max),
        top_(MaxCellValue(depth)),
        scale_(ScaleFor(range.max - range.min)),
        // An in-range value of a range with equal ends is min itself: 0 / 1 gives it 0.
        width_(range.max > range.min ? (range.max - range.min) * scale_ : 1) {}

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
    // value - min lies in 0 .. max - min, so the quotient is at most top times (1 + 2^-51)
    // and the sum below top + 1: the cast truncates, which is floor for a number above 0.
    return static_cast<std::uint32_t>((value - min_) * scale_ * top_ / width_ + 0.5);
  }

 private:
  // Within these bounds of max - min, neither (value - min) * top overflows nor does a
  // product that falls to a subnormal matter: its quotient is far below a half.
  static constexpr double kWidestUnscaled = 0x1p960;
  static constexpr double kNarrowestUnscaled = 0x1p-900;
  // The power of two that brings max - min within them.
  static double ScaleFor(double width) noexcept {
    if (width > kWidestUnscaled) return 0x1p-100;
    if (width > 0 && width < kNarrowestUnscaled) return 0x1p200;
    return 1;
  }

  double min_;
  double max_;
  double top_;
  double scale_;
  double width_;
};

}  // namespace voxloom
