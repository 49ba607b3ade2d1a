#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <span>

#include "core/volume/cell.h"

namespace voxloom::detail {

// Cells are turned into another byte order a buffer at a time, so that an output needs no
// second grid.
inline constexpr std::size_t kCellsPerWrite = std::size_t{1} << 14;

// Writes cells to file with the most significant byte first (std::endian::big, as df3 holds
// them) or last (std::endian::little); false when a write failed or no buffer could be had.
template <DepthCell DeepCell>
bool WriteCellsInOrder(std::FILE* file, std::span<const DeepCell> cells, std::endian order) {
  if (sizeof(DeepCell) == 1 || order == std::endian::native) {
    return std::fwrite(cells.data(), sizeof(DeepCell), cells.size(), file) == cells.size();
  }
  // Off the stack, which a caller's worker thread may have small.
  const std::unique_ptr<DeepCell[]> buffer(new (std::nothrow) DeepCell[kCellsPerWrite]);
  if (!buffer) return false;
  for (std::size_t first = 0; first < cells.size(); first += kCellsPerWrite) {
    const std::size_t count = std::min(kCellsPerWrite, cells.size() - first);
    for (std::size_t i = 0; i < count; ++i) {
      if constexpr (sizeof(DeepCell) == 2) {
        buffer[i] = __builtin_bswap16(cells[first + i]);
      } else if constexpr (sizeof(DeepCell) == 4) {
        buffer[i] = __builtin_bswap32(cells[first + i]);
      }
    }
    if (std::fwrite(buffer.get(), sizeof(DeepCell), count, file) != count) return false;
  }
  return true;
}

}  // namespace voxloom::detail
