#include "core/volume/volume.h"

#include <algorithm>

#include "core/volume/detail/kernel_hints.h"

namespace voxloom {

std::optional<std::size_t> CountCells(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  if (x <= 0 || y <= 0 || z <= 0) return std::nullopt;
  std::size_t count = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(x), static_cast<std::size_t>(y), &count) ||
      __builtin_mul_overflow(count, static_cast<std::size_t>(z), &count)) {
    return std::nullopt;
  }
  return count;
}

std::string GridCannotBeHeld(std::int64_t x, std::int64_t y, std::int64_t z) {
  return "a grid of " + std::to_string(x) + " x " + std::to_string(y) + " x " +
         std::to_string(z) + " cells cannot be held in memory";
}

Volume::Volume(CellDepth depth, std::size_t cellLimit) noexcept
    : depth_(depth), cellLimit_(std::clamp(cellLimit, std::size_t{1}, kMaxCells)) {}

bool Volume::Resize(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  const std::optional<std::size_t> count = CountCells(x, y, z);
  if (!count || *count > cellLimit_) return false;
  // calloc checks count * bytes for overflow and hands out fresh zero pages for large blocks,
  // so the zero fill costs nothing until a cell is written.
  std::unique_ptr<void, FreeBlock> block(std::calloc(*count, BytesPerCell(depth_)));
  if (!block) return false;
  detail::AdviseHugePages(block.get(), *count * BytesPerCell(depth_));
  block_ = std::move(block);
  sizes_ = {x, y, z};
  cellCount_ = *count;
  return true;
}

}  // namespace voxloom
