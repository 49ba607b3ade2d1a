/*
 * Saves a deep volume as a df3 file, to a path or an open stream. Both entry points first build a
 * FileContents, which holds the file's length and a callback, and pass it to SaveFile; when the
 * sizes are refused, SaveFile is never called and the refusal is returned. The callback picks the
 * cell type from the volume's depth and writes the cells most significant byte first.
 */
#include "core/df3/deep_df3_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/df3/detail/df3_contents.h"

namespace voxloom {
namespace {

// Cells turned big-endian a buffer at a time, so that the output needs no second grid.
constexpr std::size_t kCellsPerWrite = std::size_t{1} << 14;

template <DepthCell Cell>
bool WriteBigEndian(std::FILE* file, std::span<const Cell> cells) {
  // Single bytes have no order and a big-endian machine already holds the file's order, so the
  // cells go out uncopied.
  if constexpr (sizeof(Cell) == 1 || std::endian::native == std::endian::big) {
    return std::fwrite(cells.data(), sizeof(Cell), cells.size(), file) == cells.size();
  } else {
    // Off the stack, which a caller's worker thread may have small.
    const std::unique_ptr<Cell[]> buffer(new (std::nothrow) Cell[kCellsPerWrite]);
    if (!buffer) return false;
    for (std::size_t first = 0; first < cells.size(); first += kCellsPerWrite) {
      // The last piece may be short: 40000 cells go out as 16384, 16384 and 7232.
      const std::size_t count = std::min(kCellsPerWrite, cells.size() - first);
      for (std::size_t i = 0; i < count; ++i) {
        if constexpr (sizeof(Cell) == 2) {
          buffer[i] = __builtin_bswap16(cells[first + i]);
        } else {
          buffer[i] = __builtin_bswap32(cells[first + i]);
        }
      }
      if (std::fwrite(buffer.get(), sizeof(Cell), count, file) != count) return false;
    }
    return true;
  }
}

bool WriteCells(std::FILE* file, const DeepVolume& volume) {
  switch (volume.Depth()) {
    case Df3Depth::k8: return WriteBigEndian(file, volume.Cells<std::uint8_t>());
    case Df3Depth::k16: return WriteBigEndian(file, volume.Cells<std::uint16_t>());
    case Df3Depth::k32: return WriteBigEndian(file, volume.Cells<std::uint32_t>());
  }
  // Reached only when the depth is none of the three values above.
  return false;
}

// The file of volume at its depth, or nothing with why in refused.
std::optional<FileContents> ContentsOf(const DeepVolume& volume, SaveResult& refused) {
  std::string refusal;
  // The callback keeps a reference to volume, so the contents must not outlive it. The count is
  // widened before multiplying: 2,000,000,000 cells of 4 bytes make 8,000,000,000, more than 32
  // bits hold.
  std::optional<FileContents> contents = detail::Df3Contents(
      volume.XDim(), volume.YDim(), volume.ZDim(),
      static_cast<std::uint64_t>(volume.CellCount()) * BytesPerCell(volume.Depth()),
      [&volume](std::FILE* file) { return WriteCells(file, volume); }, refusal);
  if (!contents) refused = {false, SaveFailure::kSizeOutOfRange, std::move(refusal)};
  return contents;
}

}  // namespace

SaveResult WriteDf3(const std::filesystem::path& path, const DeepVolume& volume,
                    ExistingFile existing) {
  SaveResult refused;
  const std::optional<FileContents> contents = ContentsOf(volume, refused);
  return contents ? SaveFile(path, *contents, existing) : refused;
}

SaveResult WriteDf3(std::FILE* stream, const DeepVolume& volume) {
  SaveResult refused;
  const std::optional<FileContents> contents = ContentsOf(volume, refused);
  return contents ? SaveFile(stream, *contents) : refused;
}

}  // namespace voxloom
