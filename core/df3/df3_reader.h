#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <span>
#include "core/volume/volume.h"

namespace voxloom {

// Rows of a df3 file's cells as they stand in the file, handed over by ReadDf3InBands: xSize x
// ySize x zSize cells of 1, 2 or 4 bytes each, most significant byte first, x varying fastest.
// It owns nothing; the bytes live until the visit returns.
struct Df3Rows {
  std::int32_t xSize = 0;
  std::int32_t ySize = 0;
  std::int32_t zSize = 0;
  // 1, 2 or 4.
  int bytesPerCell = 1;
  // xSize * ySize * zSize * bytesPerCell bytes.
  std::span<const std::uint8_t> cells;

  std::size_t CellCount() const noexcept { return cells.size() / bytesPerCell; }
  // The value of the cell at index, x fastest.
  std::uint32_t Value(std::size_t index) const noexcept {
    const std::uint8_t* cell = cells.data() + index * bytesPerCell;
    std::uint32_t value = 0;
    for (int i = 0; i < bytesPerCell; ++i) value = (value << 8) | cell[i];
    return value;
  }
};

// Rows y0 .. y0 + rows.ySize - 1 of layer z of a df3 file of `volumeSizes` cells.
struct Df3Band {
  Df3Rows rows;
  std::array<std::int32_t, 3> volumeSizes{};
  std::int32_t y0 = 0;
  std::int32_t z = 0;
};

// How many bytes each cell takes, judged from the file's length exactly as POV-Ray judges it:
// with n = x * y * z cells and `bodyLength` bytes after the 6-byte header, 4 when the body is
// 4n bytes, else 2 when it is 2n, else 1 when it is n; nothing for any other length. With no
// cells every test passes on an empty body, so POV-Ray takes it as 4 bytes per cell.
std::optional<int> InferDf3BytesPerCell(const std::array<std::uint16_t, 3>& sizes,
                                        std::uint64_t bodyLength) noexcept;

// Why POV-Ray would refuse a df3 file of `fileLength` bytes whose header gives these sizes,
// e.g. "6 + 24 cells need 30, 54 or 102 bytes; the file has 31"; empty when it would accept it.
std::string Df3LengthProblem(const std::array<std::uint16_t, 3>& sizes, std::uint64_t fileLength);

// Why a df3 file could not be read, for programs to test.
enum class Df3Failure : std::uint8_t {
  kNone,         // the file was read
  kNotRead,      // nothing has been read yet: the outcome before a read fills it in
  kCannotOpen,   // the file could not be opened
  kCannotRead,   // reading failed part-way
  kShortHeader,  // fewer than the 6 header bytes
  kBadLength,    // the length after the header fits no depth for the header's sizes
  kNoMemory,     // the cells could not be held in memory
  kRefusedSizes, // the caller's check refused the header's sizes
};

// The outcome of ReadDf3.
struct Df3ReadResult {
  // The file was read: no failure ended the read.
  bool ok() const noexcept { return failure == Df3Failure::kNone; }
  Df3Failure failure = Df3Failure::kNotRead;
  // Why, in a few plain words with the system's own error text where there is one, e.g.
  // "6 + 24 cells need 30, 54 or 102 bytes; the file has 31". Empty when ok.
  std::string reason;
  // The header's sizes, as far as they were read; also when no cell is held (a size of 0, a
  // read by bands, a failure).
  std::array<std::uint16_t, 3> sizes{};
  // The depth the file's length gives, when ok.
  CellDepth depth = CellDepth::k8;
  // The cells when ok and a read whole, in the machine's own byte order; empty when a size is 0.
  Volume volume;
};

// Why the caller will not take a df3 file of these sizes, empty when it will.
using Df3SizeCheck = std::function<std::string(const std::array<std::uint16_t, 3>& sizes)>;

// Reads a df3 file whole. The file must hold the 6-byte header and then exactly 1, 2 or 4
// bytes per cell, as POV-Ray demands; a header whose sizes hold no cell is sound with an empty
// body. A regular file of a wrong length is refused before its cells are read. Any other file
// (a device, a FIFO) is read no further than the longest body its header allows and one byte
// more, so that /dev/zero or a wrong header ends the read; the reason then says "the file has
// more than" that length. `checkSizes`, when given, judges the header's sizes before any cell
// is read, so that a caller who cannot use a file of those sizes never pays for reading it. The
// file is closed before returning; no exception escapes.
Df3ReadResult ReadDf3(const std::filesystem::path& path, const Df3SizeCheck& checkSizes = {});

using Df3BandVisit = std::function<void(const Df3Band& band)>;

// Reads a df3 file as ReadDf3 does, but hands its cells to `visit` by bands of whole rows of
// at most bandCells cells (one row at least), each band in every layer from z = 0 up before
// the next band, so that every cell is visited once and no more than a band is held: a whole
// layer per call, read in file order, when a layer fits. A file that is not a regular file
// (a pipe) can be read only once and is held whole. `checkSizes` judges the sizes before any
// cell is read, as for ReadDf3. The result holds the sizes and depth but no cells.
Df3ReadResult ReadDf3InBands(const std::filesystem::path& path, std::size_t bandCells,
                             const Df3BandVisit& visit, const Df3SizeCheck& checkSizes = {});

}  // namespace voxloom
