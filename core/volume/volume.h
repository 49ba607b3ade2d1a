#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "core/volume/cell.h"

namespace voxloom {

// The largest block Resize asks the allocator for: 2^38 cells. Requests beyond it are refused
// without asking, because some allocators (AddressSanitizer's among them) abort on absurd
// sizes instead of returning null.
inline constexpr std::size_t kMaxCells = std::size_t{1} << 38;

// The cell count of a grid of sizes x, y, z, or nothing when a size is not positive or the
// product overflows std::size_t.
std::optional<std::size_t> CountCells(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

// Why a grid of x * y * z cells is refused when its block cannot be had at once: the reason
// of every reader, given before a byte of the cells is read.
std::string GridCannotBeHeld(std::int64_t x, std::int64_t y, std::int64_t z);

// The cell type of a span that Volume::Visit hands over.
template <class Cells>
using CellOf = std::remove_const_t<typename Cells::element_type>;

// A block of density cells of one depth: its three sizes and its cells, x varying fastest,
// then y, then z (CellIndex order), each cell in the machine's own byte order. Sizes and cells
// never disagree: both change together, by Resize, and only when it succeeds. Every volume of
// the core is one of these; the window's document (VoxelVolume) holds one as its grid.
class Volume {
 public:
  // A volume of sizes 0, 0, 0 and no cells; Resize refuses blocks of more than cellLimit cells
  // (at most kMaxCells).
  explicit Volume(CellDepth depth = CellDepth::k8, std::size_t cellLimit = kMaxCells) noexcept;

  Volume(Volume&&) noexcept = default;
  Volume& operator=(Volume&&) noexcept = default;
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  CellDepth Depth() const noexcept { return depth_; }
  std::int32_t XSize() const noexcept { return sizes_[0]; }
  std::int32_t YSize() const noexcept { return sizes_[1]; }
  std::int32_t ZSize() const noexcept { return sizes_[2]; }
  const std::array<std::int32_t, 3>& Sizes() const noexcept { return sizes_; }
  std::size_t CellCount() const noexcept { return cellCount_; }
  // The value POV-Ray reads as density 1: the largest a cell of the depth holds.
  std::uint32_t FullScale() const noexcept { return MaxCellValue(depth_); }

  // Makes the volume x by y by z zero cells. Fails, changing nothing, when a size is 0 or
  // negative, when the cell count overflows or exceeds the cell limit, or when the block cannot
  // be allocated. The zero block costs memory only once its pages are written.
  bool Resize(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

  // Position of cell (x, y, z) in the block; the indices must lie inside the sizes.
  std::size_t CellIndex(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept {
    return static_cast<std::size_t>(x) +
           static_cast<std::size_t>(sizes_[0]) *
               (static_cast<std::size_t>(y) +
                static_cast<std::size_t>(sizes_[1]) * static_cast<std::size_t>(z));
  }

  // The cells as the type of the volume's depth; empty when Cell is of another depth.
  template <DepthCell Cell>
  std::span<const Cell> Cells() const noexcept {
    if (kDepthOf<Cell> != depth_ || !block_) return {};
    return {static_cast<const Cell*>(block_.get()), cellCount_};
  }
  template <DepthCell Cell>
  std::span<Cell> MutableCells() noexcept {
    if (kDepthOf<Cell> != depth_ || !block_) return {};
    return {static_cast<Cell*>(block_.get()), cellCount_};
  }

  // Calls visit with the cells as a span of the depth's cell type and returns what it
  // returns: the one place where the depth becomes a type.
  template <class Visitor>
  decltype(auto) Visit(Visitor&& visit) const {
    switch (depth_) {
      case CellDepth::k16: return visit(Cells<std::uint16_t>());
      case CellDepth::k32: return visit(Cells<std::uint32_t>());
      case CellDepth::k8: break;
    }
    return visit(Cells<std::uint8_t>());
  }
  template <class Visitor>
  decltype(auto) Visit(Visitor&& visit) {
    switch (depth_) {
      case CellDepth::k16: return visit(MutableCells<std::uint16_t>());
      case CellDepth::k32: return visit(MutableCells<std::uint32_t>());
      case CellDepth::k8: break;
    }
    return visit(MutableCells<std::uint8_t>());
  }

  // The value of a cell, whatever the depth; the index must be below CellCount().
  std::uint32_t CellValue(std::size_t index) const noexcept {
    return Visit([index](auto cells) -> std::uint32_t { return cells[index]; });
  }

 private:
  struct FreeBlock {
    void operator()(void* block) const noexcept { std::free(block); }
  };

  CellDepth depth_;
  std::size_t cellLimit_;
  std::array<std::int32_t, 3> sizes_{};
  std::size_t cellCount_ = 0;
  std::unique_ptr<void, FreeBlock> block_;
};

}  // namespace voxloom
