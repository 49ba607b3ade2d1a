#include "core/volume/volume.h"

#include <algorithm>
#include <optional>

#include "core/volume/detail/kernel_hints.h"

namespace voxloom {

DeepVolume::DeepVolume(Df3Depth depth, std::size_t cellLimit) noexcept
    : depth_(depth), cellLimit_(std::clamp(cellLimit, std::size_t{1}, kMaxCells)) {}

bool DeepVolume::Resize(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  const std::optional<std::size_t> count = voxloom::CellCount(x, y, z);
  if (!count || *count > cellLimit_) return false;
  // calloc checks count * bytes for overflow and hands out fresh zero pages for large blocks.
  std::unique_ptr<void, FreeBlock> block(std::calloc(*count, BytesPerCell(depth_)));
  if (!block) return false;
  detail::AdviseHugePages(block.get(), *count * BytesPerCell(depth_));
  block_ = std::move(block);
  xDim_ = x;
  yDim_ = y;
  zDim_ = z;
  cellCount_ = *count;
  return true;
}

std::uint32_t DeepVolume::CellValue(std::size_t index) const noexcept {
  switch (depth_) {
    case Df3Depth::k8: return Cells<std::uint8_t>()[index];
    case Df3Depth::k16: return Cells<std::uint16_t>()[index];
    case Df3Depth::k32: return Cells<std::uint32_t>()[index];
  }
  return 0;
}

}  // namespace voxloom
