/*
 * Reads a df3 file, three big-endian 16-bit sizes followed by the cells, into a result that holds
 * either the volume or a failure kind with its reason. The header carries no depth, so bytes per
 * cell is worked out from the body's length, and a length that fits no depth is refused. ReadDf3
 * checks a regular file's length before reading cells, then checks the count of bytes actually
 * read, which is the only length check for pipes and devices. Both checks and their error texts
 * share the same inference.
 */
#include "core/df3_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/voxel_volume.h"

namespace voxloom {
namespace {

constexpr std::uint64_t kHeaderLength = 6;

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// The first factor is widened so the whole product is computed in 64 bits; 65535 cubed would
// overflow an int.
std::uint64_t CellsOf(const std::array<std::uint16_t, 3>& sizes) noexcept {
  return std::uint64_t{sizes[0]} * sizes[1] * sizes[2];
}

std::string CountOf(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string TooLarge() {
  return "the cells need more than the " + std::to_string(kMaxCells >> 30) +
         " GiB of memory this program allows";
}

// Drops cells read so far, so a failed result never carries a partial body; sizes already parsed
// from the header stay.
Df3ReadResult Failed(Df3ReadResult result, Df3Failure failure, std::string reason) {
  result.ok = false;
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
  // With a zero size and an empty body every depth matches, so the order makes the answer 4.
  // Otherwise at most one can match: 8 cells fit a body of 32, 16 or 8 bytes.
  for (const int bytes : {4, 2, 1}) {
    if (bodyLength == cells * bytes) return bytes;
  }
  return std::nullopt;
}

std::string Df3LengthProblem(const std::array<std::uint16_t, 3>& sizes, std::uint64_t fileLength) {
  if (fileLength < kHeaderLength) {
    return "a df3 file starts with a 6-byte header; the file has " + CountOf(fileLength, "byte");
  }
  // An empty string means the length is acceptable. The check above keeps this subtraction from
  // wrapping.
  if (InferDf3BytesPerCell(sizes, fileLength - kHeaderLength)) return {};
  const std::uint64_t cells = CellsOf(sizes);
  const std::string has = "; the file has " + std::to_string(fileLength);
  if (cells == 0) return "6 + 0 cells need 6 bytes" + has;
  // For 2 x 2 x 2 the text offers 14, 22 or 38 bytes.
  return "6 + " + CountOf(cells, "cell") + " need " + std::to_string(kHeaderLength + cells) + ", " +
         std::to_string(kHeaderLength + 2 * cells) + " or " +
         std::to_string(kHeaderLength + 4 * cells) + " bytes" + has;
}

DensityView Df3Volume::View() const noexcept {
  return DensityView{sizes[0], sizes[1], sizes[2], bytesPerCell, cells};
}

Df3ReadResult ReadDf3(const std::filesystem::path& path) {
  Df3ReadResult result;
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return Failed(std::move(result), Df3Failure::kCannotOpen,
                  std::string("the file could not be opened: ") + std::strerror(errno));
  }
  const auto readError = [&] {
    return std::string("the file could not be read: ") + std::strerror(errno);
  };

  std::uint8_t header[kHeaderLength];
  const std::size_t headerRead = std::fread(header, 1, kHeaderLength, file.get());
  if (headerRead < kHeaderLength) {
    if (std::ferror(file.get())) {
      return Failed(std::move(result), Df3Failure::kCannotRead, readError());
    }
    return Failed(std::move(result), Df3Failure::kShortHeader,
                  Df3LengthProblem(result.volume.sizes, headerRead));
  }
  std::array<std::uint16_t, 3>& sizes = result.volume.sizes;
  for (int i = 0; i < 3; ++i) {
    // High byte first: bytes 1 and 2 give 258.
    sizes[i] = static_cast<std::uint16_t>(header[2 * i] << 8 | header[2 * i + 1]);
  }
  const std::uint64_t longestBody = 4 * CellsOf(sizes);

  // A regular file's length is known before any cell is read: a wrong one is refused at once.
  struct stat status {};
  const bool regular = ::fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
  if (regular) {
    const auto length = static_cast<std::uint64_t>(status.st_size);
    if (length >= kHeaderLength && !InferDf3BytesPerCell(sizes, length - kHeaderLength)) {
      return Failed(std::move(result), Df3Failure::kBadLength, Df3LengthProblem(sizes, length));
    }
  }

  std::vector<std::uint8_t>& cells = result.volume.cells;
  std::uint64_t bodyLength = 0;
  try {
    if (regular) {
      const std::uint64_t expected = static_cast<std::uint64_t>(status.st_size) - kHeaderLength;
      if (expected > kMaxCells) {
        return Failed(std::move(result), Df3Failure::kNoMemory, TooLarge());
      }
      cells.reserve(expected);
    }
    std::uint8_t chunk[1 << 16];
    for (;;) {
      const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
      // Zero means end of file or a read error; ferror after the loop tells them apart.
      if (got == 0) break;
      // Bytes past the longest body the header allows are only counted.
      const std::uint64_t room = longestBody > bodyLength ? longestBody - bodyLength : 0;
      // With sizes 2 x 1 x 1 at most 8 bytes are kept; a 10-byte body still counts as 10, so it
      // fails the length check below without the excess using memory.
      const std::size_t keep = room < got ? static_cast<std::size_t>(room) : got;
      if (cells.size() + keep > kMaxCells) {
        return Failed(std::move(result), Df3Failure::kNoMemory, TooLarge());
      }
      cells.insert(cells.end(), chunk, chunk + keep);
      bodyLength += got;
    }
  } catch (const std::bad_alloc&) {
    return Failed(std::move(result), Df3Failure::kNoMemory, "out of memory");
  }
  if (std::ferror(file.get())) {
    return Failed(std::move(result), Df3Failure::kCannotRead, readError());
  }

  // Judged on bytes read, which also catches a regular file whose length changed after fstat.
  const std::optional<int> bytesPerCell = InferDf3BytesPerCell(sizes, bodyLength);
  if (!bytesPerCell) {
    return Failed(std::move(result), Df3Failure::kBadLength,
                  Df3LengthProblem(sizes, kHeaderLength + bodyLength));
  }
  result.volume.bytesPerCell = *bytesPerCell;
  result.ok = true;
  return result;
}

}  // namespace voxloom
