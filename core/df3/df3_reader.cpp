#include "core/df3/df3_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "core/detail/positioned_read.h"
#include "core/volume/voxel_volume.h"

namespace voxloom {
namespace {

constexpr std::uint64_t kHeaderLength = 6;

// A df3 file's header and its cells as they stand in the file, 1, 2 or 4 bytes each, most
// significant byte first, while it is read.
struct Df3Bytes {
  std::array<std::uint16_t, 3> sizes{};
  int bytesPerCell = 1;
  std::vector<std::uint8_t> cells;

  Df3Rows View() const noexcept {
    return Df3Rows{sizes[0], sizes[1], sizes[2], bytesPerCell, cells};
  }
};

// How far a read got, as Df3ReadResult says it, with the cells still as bytes.
struct Reading {
  bool ok() const noexcept { return failure == Df3Failure::kNone; }
  Df3Failure failure = Df3Failure::kNotRead;
  std::string reason;
  Df3Bytes volume;
};
// The cells are read in pieces of this many bytes at most.
constexpr std::uint64_t kReadChunk = std::uint64_t{1} << 20;

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

std::uint64_t CellsOf(const std::array<std::uint16_t, 3>& sizes) noexcept {
  return std::uint64_t{sizes[0]} * sizes[1] * sizes[2];
}

std::string CountOf(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "6 + 24 cells need 30, 54 or 102 bytes": the lengths POV-Ray accepts with these sizes.
std::string AcceptedLengths(const std::array<std::uint16_t, 3>& sizes) {
  const std::uint64_t cells = CellsOf(sizes);
  if (cells == 0) return "6 + 0 cells need 6 bytes";
  return "6 + " + CountOf(cells, "cell") + " need " + std::to_string(kHeaderLength + cells) + ", " +
         std::to_string(kHeaderLength + 2 * cells) + " or " +
         std::to_string(kHeaderLength + 4 * cells) + " bytes";
}

std::string TooLarge() {
  return "the cells need more than the " + std::to_string(kMaxCells >> 30) +
         " GiB of memory this program allows";
}

Reading Failed(Reading result, Df3Failure failure, std::string reason) {
  result.failure = failure;
  result.reason = std::move(reason);
  result.volume.cells.clear();
  return result;
}

}  // namespace

std::optional<int> InferDf3BytesPerCell(const std::array<std::uint16_t, 3>& sizes,
                                        std::uint64_t bodyLength) noexcept {
  // 65535^3 cells of 4 bytes stay far below 2^64.
  const std::uint64_t cells = CellsOf(sizes);
  for (const int bytes : {4, 2, 1}) {
    if (bodyLength == cells * bytes) return bytes;
  }
  return std::nullopt;
}

std::string Df3LengthProblem(const std::array<std::uint16_t, 3>& sizes, std::uint64_t fileLength) {
  if (fileLength < kHeaderLength) {
    return "a df3 file starts with a 6-byte header; the file has " + CountOf(fileLength, "byte");
  }
  if (InferDf3BytesPerCell(sizes, fileLength - kHeaderLength)) return {};
  return AcceptedLengths(sizes) + "; the file has " + std::to_string(fileLength);
}


namespace {

// A df3 file opened and its header read. For a regular file its length is known before any
// cell is read, so a wrong one is refused at once and its depth is known; `length` is nothing
// for a file of another kind, whose length shows only as it is read.
struct OpenedDf3 {
  std::unique_ptr<std::FILE, CloseFile> file;
  std::optional<std::uint64_t> length;
};

std::string ReadError() {
  return std::string("the file could not be read: ") + std::strerror(errno);
}

OpenedDf3 OpenDf3(const std::filesystem::path& path, Reading& result) {
  OpenedDf3 opened{std::unique_ptr<std::FILE, CloseFile>(detail::OpenToRead(path)), {}};
  std::FILE* file = opened.file.get();
  if (!file) {
    result = Failed(std::move(result), Df3Failure::kCannotOpen,
                    std::string("the file could not be opened: ") + std::strerror(errno));
    return opened;
  }
  std::uint8_t header[kHeaderLength];
  const std::size_t headerRead = std::fread(header, 1, kHeaderLength, file);
  if (headerRead < kHeaderLength) {
    result = std::ferror(file) ? Failed(std::move(result), Df3Failure::kCannotRead, ReadError())
                               : Failed(std::move(result), Df3Failure::kShortHeader,
                                        Df3LengthProblem(result.volume.sizes, headerRead));
    return opened;
  }
  std::array<std::uint16_t, 3>& sizes = result.volume.sizes;
  for (int i = 0; i < 3; ++i) {
    sizes[i] = static_cast<std::uint16_t>(header[2 * i] << 8 | header[2 * i + 1]);
  }
  if (const std::optional<std::uint64_t> size = detail::OpenFileSize(file)) {
    const std::uint64_t length = *size;
    opened.length = length;
    const std::optional<int> bytes =
        length >= kHeaderLength ? InferDf3BytesPerCell(sizes, length - kHeaderLength)
                                : std::nullopt;
    if (!bytes) {
      result = Failed(std::move(result), Df3Failure::kBadLength, Df3LengthProblem(sizes, length));
      return opened;
    }
    result.volume.bytesPerCell = *bytes;
  }
  result.failure = Df3Failure::kNone;
  return opened;
}

// Reads the rest of an opened file as its cells, straight into them a piece at a time: a regular
// file as far as its known length, any other no further than the longest body the header
// allows, which ends the read of a device or a FIFO that never ends by itself.
Reading ReadBody(const OpenedDf3& opened, Reading result) {
  std::FILE* file = opened.file.get();
  const std::array<std::uint16_t, 3>& sizes = result.volume.sizes;
  std::uint64_t limit = std::min<std::uint64_t>(4 * CellsOf(sizes), kMaxCells);
  std::vector<std::uint8_t>& cells = result.volume.cells;
  try {
    if (opened.length) {
      limit = *opened.length - kHeaderLength;
      if (limit > kMaxCells) return Failed(std::move(result), Df3Failure::kNoMemory, TooLarge());
      cells.reserve(limit);
    } else if (CellsOf(sizes) > kMaxCells) {
      // A header of a never-ending device asking for more cells than a grid may hold is
      // refused before its bytes pile up. Smaller claims grow as the bytes come: reserving the
      // claim at once would ask a throwing allocation for what may be far more than memory.
      return Failed(std::move(result), Df3Failure::kNoMemory,
                    GridCannotBeHeld(sizes[0], sizes[1], sizes[2]));
    }
    while (cells.size() < limit) {
      const std::size_t before = cells.size();
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, limit - before));
      cells.resize(before + wanted);
      const std::size_t got = std::fread(cells.data() + before, 1, wanted, file);
      cells.resize(before + got);
      if (got < wanted) break;
    }
  } catch (const std::bad_alloc&) {
    std::string reason =
        opened.length ? "out of memory" : GridCannotBeHeld(sizes[0], sizes[1], sizes[2]);
    return Failed(std::move(result), Df3Failure::kNoMemory, std::move(reason));
  }
  // One byte past the limit tells a file that goes on (or a regular one that grew meanwhile).
  std::uint8_t beyond = 0;
  const bool goesOn = cells.size() == limit && std::fread(&beyond, 1, 1, file) == 1;
  if (std::ferror(file)) {
    return Failed(std::move(result), Df3Failure::kCannotRead, ReadError());
  }
  if (goesOn && limit == kMaxCells) {
    return Failed(std::move(result), Df3Failure::kNoMemory, TooLarge());
  }
  if (goesOn) {
    return Failed(std::move(result), Df3Failure::kBadLength,
                  AcceptedLengths(sizes) + "; the file has more than " +
                      std::to_string(kHeaderLength + limit));
  }

  const std::optional<int> bytesPerCell = InferDf3BytesPerCell(sizes, cells.size());
  if (!bytesPerCell) {
    // Worked out before result is moved from: the order of a call's arguments is unspecified.
    std::string reason = Df3LengthProblem(sizes, kHeaderLength + cells.size());
    return Failed(std::move(result), Df3Failure::kBadLength, std::move(reason));
  }
  result.volume.bytesPerCell = *bytesPerCell;
  result.failure = Df3Failure::kNone;
  return result;
}

// Hands `visit` the cells of `volume`, or of the file when they are not in memory, by bands of
// whole rows: for each band, its rows in every layer from z = 0 up.
bool VisitBands(const Df3Bytes& volume, std::FILE* file, std::size_t bandCells,
                const Df3BandVisit& visit, std::vector<std::uint8_t>& buffer) {
  const auto [x, y, z] = volume.sizes;
  const std::size_t rowBytes = std::size_t{x} * volume.bytesPerCell;
  if (rowBytes == 0 || y == 0 || z == 0) return true;
  const std::size_t bandRows = std::clamp<std::size_t>(bandCells / x, 1, y);
  for (std::size_t y0 = 0; y0 < y; y0 += bandRows) {
    const std::size_t rows = std::min<std::size_t>(bandRows, y - y0);
    for (std::size_t layer = 0; layer < z; ++layer) {
      const std::uint64_t offset = (std::uint64_t{layer} * y + y0) * rowBytes;
      std::span<const std::uint8_t> cells;
      if (file) {
        buffer.resize(rows * rowBytes);
        if (detail::ReadAt(file, buffer.data(), buffer.size(), kHeaderLength + offset) != buffer.size()) {
          return false;
        }
        cells = buffer;
      } else {
        cells = std::span(volume.cells).subspan(offset, rows * rowBytes);
      }
      visit({Df3Rows{x, static_cast<std::int32_t>(rows), 1, volume.bytesPerCell, cells},
             {x, y, z},
             static_cast<std::int32_t>(y0),
             static_cast<std::int32_t>(layer)});
    }
  }
  return true;
}

// Opens the file and reads its header, then lets the caller's check judge its sizes.
OpenedDf3 OpenChecked(const std::filesystem::path& path, const Df3SizeCheck& checkSizes,
                      Reading& result) {
  OpenedDf3 opened = OpenDf3(path, result);
  if (result.ok() && checkSizes) {
    if (std::string reason = checkSizes(result.volume.sizes); !reason.empty()) {
      result = Failed(std::move(result), Df3Failure::kRefusedSizes, std::move(reason));
    }
  }
  return opened;
}

}  // namespace

namespace {

// The cells of big-endian bytes, in the machine's own order.
template <DepthCell Cell>
void TakeBigEndian(std::span<const std::uint8_t> bytes, std::span<Cell> cells) noexcept {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Cell value = 0;
    for (std::size_t b = 0; b < sizeof(Cell); ++b) {
      value = static_cast<Cell>(value << 8 | bytes[i * sizeof(Cell) + b]);
    }
    cells[i] = value;
  }
}

// The outcome of a read: its cells, when it holds any, moved into a Volume of their depth.
Df3ReadResult Finished(Reading reading) {
  Df3ReadResult result;
  result.sizes = reading.volume.sizes;
  result.depth = DepthOfBits(8 * reading.volume.bytesPerCell).value_or(CellDepth::k8);
  result.failure = reading.failure;
  result.reason = std::move(reading.reason);
  const auto [x, y, z] = result.sizes;
  result.volume = Volume(result.depth);
  if (!result.ok() || reading.volume.cells.empty()) return result;
  if (!result.volume.Resize(x, y, z)) {
    result.failure = Df3Failure::kNoMemory;
    result.reason = "out of memory";
    return result;
  }
  const std::span<const std::uint8_t> bytes = reading.volume.cells;
  result.volume.Visit([bytes](auto cells) { TakeBigEndian(bytes, cells); });
  return result;
}

}  // namespace

Df3ReadResult ReadDf3(const std::filesystem::path& path, const Df3SizeCheck& checkSizes) {
  Reading result;
  const OpenedDf3 opened = OpenChecked(path, checkSizes, result);
  if (!result.ok()) return Finished(std::move(result));
  return Finished(ReadBody(opened, std::move(result)));
}

Df3ReadResult ReadDf3InBands(const std::filesystem::path& path, std::size_t bandCells,
                             const Df3BandVisit& visit, const Df3SizeCheck& checkSizes) {
  Reading result;
  const OpenedDf3 opened = OpenChecked(path, checkSizes, result);
  if (!result.ok()) return Finished(std::move(result));
  std::vector<std::uint8_t> buffer;
  try {
    if (!opened.length) {
      // A pipe or a device can be read only once, from its start: it is held whole.
      result = ReadBody(opened, std::move(result));
      if (result.ok()) VisitBands(result.volume, nullptr, bandCells, visit, buffer);
      result.volume.cells = {};
      return Finished(std::move(result));
    }
    errno = 0;
    if (!VisitBands(result.volume, opened.file.get(), bandCells, visit, buffer)) {
      // The file was cut short after its length was taken, or a read failed.
      return Finished(Failed(std::move(result), Df3Failure::kCannotRead,
                             errno != 0 ? ReadError() : "the file became shorter while it was read"));
    }
  } catch (const std::bad_alloc&) {
    return Finished(Failed(std::move(result), Df3Failure::kNoMemory, "out of memory"));
  }
  return Finished(std::move(result));
}

}  // namespace voxloom
