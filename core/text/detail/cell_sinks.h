#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>

#include "core/volume/cell.h"
#include "core/text/value_range.h"

namespace voxloom::detail {

// Where the readers put the values of a text's cells, in CellIndex order. A sink says how many
// cells it takes (Size), takes a run of values from any thread (Store: several threads may
// store disjoint runs at once) and one value from the one thread left (StoreOne, only once no
// other thread stores). ValuesAt gives the place where the values of the cells from first on
// may be parsed straight into, or nullptr when the sink must see them through Store.

// Values copied into a grid as they are.
template <DepthCell Cell>
class GridSink {
 public:
  using Value = Cell;
  explicit GridSink(std::span<Cell> cells) noexcept : cells_(cells) {}

  std::size_t Size() const noexcept { return cells_.size(); }
  Cell* ValuesAt(std::size_t first) noexcept { return cells_.data() + first; }
  void Store(std::size_t first, const Cell* values, std::size_t count) noexcept {
    std::memcpy(cells_.data() + first, values, count * sizeof(Cell));
  }
  void StoreOne(std::size_t index, Cell value) noexcept { cells_[index] = value; }

 private:
  std::span<Cell> cells_;
};

// Real values mapped through a range into a grid, counting the cells that were clamped.
template <DepthCell Cell>
class MappedGridSink {
 public:
  using Value = double;
  MappedGridSink(std::span<Cell> cells, const RangeMapping& mapping) noexcept
      : cells_(cells), mapping_(mapping) {}

  std::size_t Size() const noexcept { return cells_.size(); }
  double* ValuesAt(std::size_t) noexcept { return nullptr; }
  void Store(std::size_t first, const double* values, std::size_t count) noexcept {
    std::uint64_t clamped = 0;
    Cell* const out = cells_.data() + first;
    for (std::size_t i = 0; i < count; ++i) {
      bool outside = false;
      out[i] = static_cast<Cell>(mapping_.Map(values[i], outside));
      clamped += outside ? 1 : 0;
    }
    if (clamped > 0) clamped_.fetch_add(clamped, std::memory_order_relaxed);
  }
  void StoreOne(std::size_t index, double value) noexcept { Store(index, &value, 1); }

  std::uint64_t ClampedCells() const noexcept { return clamped_.load(std::memory_order_relaxed); }

 private:
  std::span<Cell> cells_;
  RangeMapping mapping_;
  std::atomic<std::uint64_t> clamped_{0};
};

// The smallest and largest of the values, which are not kept.
class RangeSink {
 public:
  using Value = double;
  explicit RangeSink(std::size_t size) noexcept : size_(size) {}

  std::size_t Size() const noexcept { return size_; }
  double* ValuesAt(std::size_t) noexcept { return nullptr; }
  void Store(std::size_t, const double* values, std::size_t count) noexcept {
    ValueRange run = kEmpty;
    for (std::size_t i = 0; i < count; ++i) run = Widened(run, values[i]);
    const std::lock_guard lock(mutex_);
    range_ = range_.Union(run);
  }
  void StoreOne(std::size_t, double value) noexcept { range_ = Widened(range_, value); }

  // The range of every value stored; once Size values were stored, a range with min <= max.
  ValueRange Range() const noexcept { return range_; }

 private:
  static constexpr ValueRange kEmpty{std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity()};
  static ValueRange Widened(const ValueRange& range, double value) noexcept {
    return {value < range.min ? value : range.min, value > range.max ? value : range.max};
  }

  std::size_t size_;
  std::mutex mutex_;
  ValueRange range_ = kEmpty;
};

}  // namespace voxloom::detail
