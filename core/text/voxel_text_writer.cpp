#include "core/text/voxel_text_writer.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>

namespace voxloom {
namespace {

// The text is put together in a buffer of this many bytes, then written.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// The longest field with its separator: ten digits of a 32-bit cell, then a comma.
constexpr std::size_t kLongestField = 11;

// The digits of every cell written in decimal, counted without writing them: the length of
// the text must be known before its first byte.
template <DepthCell DeepCell>
std::uint64_t DigitsOf(std::span<const DeepCell> cells) {
  std::uint64_t digits = 0;
  for (const DeepCell cell : cells) {
    std::uint32_t count = 1 + (cell >= 10) + (cell >= 100);
    if constexpr (sizeof(DeepCell) >= 2) count += (cell >= 1000) + (cell >= 10000);
    if constexpr (sizeof(DeepCell) == 4) {
      count += (cell >= 100000) + (cell >= 1000000) + (cell >= 10000000) +
               (cell >= 100000000) + (cell >= 1000000000);
    }
    digits += count;
  }
  return digits;
}

// Writes the cells as rows of rowLength values; false, with errno set, when a write failed.
template <DepthCell DeepCell>
bool WriteRows(std::FILE* file, std::span<const DeepCell> cells, std::size_t rowLength) {
  // Off the stack, which a caller's worker thread may have small.
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferBytes]);
  if (!buffer) {
    errno = ENOMEM;
    return false;
  }
  char* const end = buffer.get() + kBufferBytes;
  char* out = buffer.get();
  const auto flush = [&] {
    const auto length = static_cast<std::size_t>(out - buffer.get());
    out = buffer.get();
    return std::fwrite(buffer.get(), 1, length, file) == length;
  };
  std::size_t x = 0;
  for (const DeepCell cell : cells) {
    if (static_cast<std::size_t>(end - out) < kLongestField && !flush()) return false;
    out = std::to_chars(out, end, cell).ptr;
    *out++ = ++x == rowLength ? '\n' : ',';
    if (x == rowLength) x = 0;
  }
  return flush();
}

}  // namespace

std::optional<FileContents> VoxelTextContents(const Volume& volume, SaveResult& refused) {
  if (volume.CellCount() == 0) {
    refused = {SaveFailure::kSizeOutOfRange,
               "voxel text has sizes of 1 or more; the volume has " +
                   std::to_string(volume.XSize()) + " x " + std::to_string(volume.YSize()) +
                   " x " + std::to_string(volume.ZSize()) + " cells",
               {}};
    return std::nullopt;
  }
  std::string sizes = std::to_string(volume.XSize()) + "," + std::to_string(volume.YSize()) +
                      "," + std::to_string(volume.ZSize()) + "\n";
  // Each cell's digits, and after each a comma or, at the end of its row, a line end.
  const std::uint64_t length =
      sizes.size() + volume.Visit([](auto cells) { return DigitsOf(cells); }) +
      volume.CellCount();
  return FileContents{length, [&volume, sizes = std::move(sizes)](std::FILE* file) {
                        const auto rowLength = static_cast<std::size_t>(volume.XSize());
                        return std::fwrite(sizes.data(), 1, sizes.size(), file) == sizes.size() &&
                               volume.Visit([file, rowLength](auto cells) {
                                 return WriteRows(file, cells, rowLength);
                               });
                      }};
}

}  // namespace voxloom
