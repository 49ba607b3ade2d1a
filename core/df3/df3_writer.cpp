#include "core/df3/df3_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>

namespace voxloom {
namespace {

constexpr std::int32_t kMaxDf3Size = 65535;

// The whole df3 file of sizes x, y, z: its length, and the call that writes the header and then
// the cells through writeCells, which puts exactly cellBytes bytes. Nothing, with why in
// refusal, when a size lies outside 0..65535. Every volume's cells reach SaveFile this way.
std::optional<FileContents> Df3Contents(std::int32_t x, std::int32_t y, std::int32_t z,
                                        std::uint64_t cellBytes, ContentWriter writeCells,
                                        std::string& refusal) {
  const std::optional<Df3Header> header = MakeDf3Header(x, y, z);
  if (!header) {
    refusal = Df3SizeProblem(x, y, z);
    return std::nullopt;
  }
  return FileContents{header->size() + cellBytes,
                      [header = *header, writeCells = std::move(writeCells)](std::FILE* file) {
                        return std::fwrite(header.data(), 1, header.size(), file) ==
                                   header.size() &&
                               writeCells(file);
                      }};
}

// True when every cell the sizes declare lies inside the grid. A zero size declares no cells.
bool GridHoldsDeclaredCells(const VoxelVolume& volume) {
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Writes the declared cells of volume, one byte each in CellIndex order.
bool WriteCells(std::FILE* file, const VoxelVolume& volume) {
  // A zero size declares no cells: nothing follows the header, however large the other sizes
  // are, and no row of theirs is walked.
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  const std::span<const std::uint8_t> cells = volume.VoxelData();
  if (volume.GridMatchesDims()) {
    return std::fwrite(cells.data(), 1, cells.size(), file) == cells.size();
  }
  // A grid larger than the sizes: the declared cells are the leading part of each row.
  const auto rowLength = static_cast<std::size_t>(volume.XDim());
  for (std::int32_t z = 0; z < volume.ZDim(); ++z) {
    for (std::int32_t y = 0; y < volume.YDim(); ++y) {
      const std::uint8_t* row = cells.data() + volume.CellIndex(0, y, z);
      if (std::fwrite(row, 1, rowLength, file) != rowLength) return false;
    }
  }
  return true;
}

// The 8-bit file: one byte per declared cell after the header; nothing, with why in refused,
// when the volume cannot be written at all.
std::optional<FileContents> ContentsOf(const VoxelVolume& volume, SaveResult& refused) {
  // Used only once the sizes are known to be non-negative.
  const auto cells = [](std::int32_t size) { return static_cast<std::uint64_t>(size); };
  std::string refusal;
  std::optional<FileContents> contents = Df3Contents(
      volume.XDim(), volume.YDim(), volume.ZDim(),
      cells(volume.XDim()) * cells(volume.YDim()) * cells(volume.ZDim()),
      [&volume](std::FILE* file) { return WriteCells(file, volume); }, refusal);
  if (!contents) {
    refused = {false, SaveFailure::kSizeOutOfRange, std::move(refusal)};
  } else if (!GridHoldsDeclaredCells(volume)) {
    refused = {false, SaveFailure::kGridMismatch, "the sizes do not match the cells held"};
    contents.reset();
  }
  return contents;
}


// Cells turned big-endian a buffer at a time, so that the output needs no second grid.
constexpr std::size_t kCellsPerWrite = std::size_t{1} << 14;

template <DepthCell Cell>
bool WriteBigEndian(std::FILE* file, std::span<const Cell> cells) {
  if constexpr (sizeof(Cell) == 1 || std::endian::native == std::endian::big) {
    return std::fwrite(cells.data(), sizeof(Cell), cells.size(), file) == cells.size();
  } else {
    // Off the stack, which a caller's worker thread may have small.
    const std::unique_ptr<Cell[]> buffer(new (std::nothrow) Cell[kCellsPerWrite]);
    if (!buffer) return false;
    for (std::size_t first = 0; first < cells.size(); first += kCellsPerWrite) {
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

bool WriteCells(std::FILE* file, const Volume& volume) {
  return volume.Visit([file](auto cells) { return WriteBigEndian(file, cells); });
}

// The file of volume at its depth, or nothing with why in refused.
std::optional<FileContents> ContentsOf(const Volume& volume, SaveResult& refused) {
  std::string refusal;
  std::optional<FileContents> contents = Df3Contents(
      volume.XSize(), volume.YSize(), volume.ZSize(),
      static_cast<std::uint64_t>(volume.CellCount()) * BytesPerCell(volume.Depth()),
      [&volume](std::FILE* file) { return WriteCells(file, volume); }, refusal);
  if (!contents) refused = {false, SaveFailure::kSizeOutOfRange, std::move(refusal)};
  return contents;
}

}  // namespace

std::optional<Df3Header> MakeDf3Header(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  Df3Header header{};
  const std::int32_t sizes[] = {x, y, z};
  for (std::size_t i = 0; i < 3; ++i) {
    if (sizes[i] < 0 || sizes[i] > kMaxDf3Size) return std::nullopt;
    header[2 * i] = static_cast<std::uint8_t>(sizes[i] / 256);
    header[2 * i + 1] = static_cast<std::uint8_t>(sizes[i] - 256 * (sizes[i] / 256));
  }
  return header;
}

std::string Df3SizeProblem(std::int32_t x, std::int32_t y, std::int32_t z) {
  if (MakeDf3Header(x, y, z)) return {};
  return "a size of " + std::to_string(x) + " x " + std::to_string(y) + " x " + std::to_string(z) +
         " lies outside 0..65535";
}

namespace {

// Saves the df3 file of either kind of volume to a path or a stream, or says why not.
template <class Target, class AnyVolume, class... Existing>
SaveResult SaveDf3(const Target& target, const AnyVolume& volume, Existing... existing) {
  SaveResult refused;
  const std::optional<FileContents> contents = ContentsOf(volume, refused);
  return contents ? SaveFile(target, *contents, existing...) : refused;
}

}  // namespace

SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume,
                    ExistingFile existing) {
  return SaveDf3(path, volume, existing);
}

SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume) {
  return SaveDf3(stream, volume);
}

SaveResult WriteDf3(const std::filesystem::path& path, const Volume& volume,
                    ExistingFile existing) {
  return SaveDf3(path, volume, existing);
}

SaveResult WriteDf3(std::FILE* stream, const Volume& volume) { return SaveDf3(stream, volume); }

}  // namespace voxloom
