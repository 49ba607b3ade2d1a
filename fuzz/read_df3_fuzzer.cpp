// Feeds arbitrary bytes to the df3 reader the way a file reaches it, and traps unless it judges
// the length as POV-Ray does: sound exactly when the bytes after the 6-byte header are 1, 2 or
// 4 per cell, with the cells kept as they stand. The same bytes come through a pipe, which must
// give what the file gives, and then endless zeros, of which the reader may take no more than
// the header allows. Every sound volume then goes through the figures, the histogram, the
// three projections, every slice, the banded read and the scene's survey of its bands, each
// checked against a walk over every cell.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/figures.h"
#include "core/analysis/projection.h"
#include "core/analysis/scene.h"
#include "core/df3/df3_reader.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/pipe_feed.h"

namespace {

void Check(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// Headers claiming more cells are judged by their length alone, so that walks stay cheap.
constexpr std::uint64_t kWalkedCells = std::uint64_t{1} << 12;

// The input's cells as they stand after its header.
struct FileCells {
  std::array<std::uint16_t, 3> sizes{};
  int bytesPerCell = 1;
  const std::uint8_t* cells = nullptr;
};

// The value of cell (x, y, z), read from the bytes as POV-Ray does: most significant first.
std::uint32_t CellAt(const FileCells& volume, std::int32_t x, std::int32_t y,
                     std::int32_t z) {
  const std::size_t index =
      (static_cast<std::size_t>(z) * volume.sizes[1] + y) * volume.sizes[0] + x;
  std::uint32_t value = 0;
  for (int b = 0; b < volume.bytesPerCell; ++b) {
    value = value << 8 | volume.cells[index * volume.bytesPerCell + b];
  }
  return value;
}

// The figures, projections and slices of the volume read, against the input's bytes.
void CheckFigures(const FileCells& volume, const voxloom::Volume& view) {
  const voxloom::DensityFigures figures = voxloom::ComputeFigures(view);
  const std::uint32_t fullScale = volume.bytesPerCell == 1   ? 0xFFu
                                  : volume.bytesPerCell == 2 ? 0xFFFFu
                                                             : 0xFFFFFFFFu;
  Check(view.FullScale() == fullScale, "full scale");
  const std::int32_t nx = volume.sizes[0], ny = volume.sizes[1], nz = volume.sizes[2];
  Check(figures.cells == std::uint64_t(nx) * ny * nz, "cells counted");
  if (figures.cells == 0) {
    // Sizes such as 0 x 65535 x 65535 hold nothing to walk, nor to project.
    for (const auto axis : {voxloom::ProjectionAxis::kZ, voxloom::ProjectionAxis::kY,
                            voxloom::ProjectionAxis::kX}) {
      const voxloom::DensityImage image = voxloom::ProjectMaximum(view, axis);
      Check(image.width == 0 && image.height == 0 && image.values.empty(), "empty projection");
    }
    return;
  }

  // The histogram recounted: bin i holds the values v with floor(10 v / (fullScale + 1)) == i,
  // and the bins tile 0..fullScale.
  std::array<std::uint64_t, voxloom::kHistogramBins> bins{};
  std::uint64_t zeros = 0;
  std::uint32_t smallest = UINT32_MAX, largest = 0;
  for (std::int32_t z = 0; z < nz; ++z) {
    for (std::int32_t y = 0; y < ny; ++y) {
      for (std::int32_t x = 0; x < nx; ++x) {
        const std::uint32_t v = CellAt(volume, x, y, z);
        ++bins[v * std::uint64_t{voxloom::kHistogramBins} / (std::uint64_t{fullScale} + 1)];
        zeros += v == 0;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
      }
    }
  }
  std::uint64_t next = 0;
  for (int i = 0; i < voxloom::kHistogramBins; ++i) {
    const voxloom::HistogramBin& bin = figures.histogram[i];
    Check(bin.first == next && bin.last >= bin.first, "bins tile the scale");
    Check(bin.cells == bins[i], "bin recounted");
    next = std::uint64_t{bin.last} + 1;
  }
  Check(next == std::uint64_t{fullScale} + 1, "the last bin ends at full scale");
  Check(figures.zeroCells == zeros, "zero cells");
  Check(figures.minimum == smallest && figures.maximum == largest, "minimum and maximum");
  Check(figures.mean >= figures.minimum && figures.mean <= figures.maximum, "mean");

  // Every pixel of every projection against the line of cells behind it, as the axes are
  // documented: kZ x right and y up, kY x right and z up, kX z right and y up.
  for (const auto axis :
       {voxloom::ProjectionAxis::kZ, voxloom::ProjectionAxis::kY, voxloom::ProjectionAxis::kX}) {
    const voxloom::DensityImage image = voxloom::ProjectMaximum(view, axis);
    const std::int32_t width = axis == voxloom::ProjectionAxis::kX ? nz : nx;
    const std::int32_t height = axis == voxloom::ProjectionAxis::kY ? nz : ny;
    const std::int32_t depth = axis == voxloom::ProjectionAxis::kZ   ? nz
                               : axis == voxloom::ProjectionAxis::kY ? ny
                                                                     : nx;
    Check(image.width == width && image.height == height && image.fullScale == fullScale,
          "projection sizes");
    for (std::int32_t row = 0; row < height; ++row) {
      for (std::int32_t column = 0; column < width; ++column) {
        std::uint32_t brightest = 0;
        for (std::int32_t d = 0; d < depth; ++d) {
          const std::int32_t up = height - 1 - row;
          const std::uint32_t v = axis == voxloom::ProjectionAxis::kZ ? CellAt(volume, column, up, d)
                                  : axis == voxloom::ProjectionAxis::kY
                                      ? CellAt(volume, column, d, up)
                                      : CellAt(volume, d, up, column);
          brightest = std::max(brightest, v);
        }
        Check(image.At(column, row) == brightest, "projection pixel");
      }
    }
  }
  for (std::int32_t z = 0; z < nz; ++z) {
    const voxloom::DensityImage slice = voxloom::SliceZ(view, z);
    Check(slice.width == nx && slice.height == ny, "slice sizes");
    for (std::int32_t row = 0; row < ny; ++row) {
      for (std::int32_t column = 0; column < nx; ++column) {
        Check(slice.At(column, row) == CellAt(volume, column, ny - 1 - row, z), "slice pixel");
      }
    }
  }
}

// The banded read of a sound volume, from the file and through a pipe: every cell handed over
// once with its value, in bands of whole rows of at most bandCells cells (one row at least),
// each band in every layer from z = 0 up before the next; the outcome of the whole read with
// no cells kept. The scene's survey of the bands says a face is touched exactly when a cell
// on one of the six faces holds density.
void CheckBands(const std::filesystem::path& path, const FileCells& volume,
                std::size_t bandCells) {
  const std::int32_t nx = volume.sizes[0], ny = volume.sizes[1], nz = volume.sizes[2];
  std::vector<std::uint8_t> visits(static_cast<std::size_t>(nx) * ny * nz, 0);
  voxloom::SceneSurvey survey;
  // As if a band of no rows had just ended in the last layer.
  std::int32_t lastY0 = 0, lastZ = nz - 1, lastRows = 0;
  const auto visit = [&](const voxloom::Df3Band& band) {
    survey.Add(band);
    const voxloom::Df3Rows& rows = band.rows;
    const bool sameBand = band.y0 == lastY0 && band.z == lastZ + 1;
    const bool nextBand = band.y0 == lastY0 + lastRows && band.z == 0 && lastZ == nz - 1;
    Check(sameBand || nextBand, "band order");
    Check(band.volumeSizes == std::array<std::int32_t, 3>{nx, ny, nz}, "band sizes");
    Check(rows.xSize == nx && rows.zSize == 1 && rows.bytesPerCell == volume.bytesPerCell &&
              rows.ySize >= 1 && band.y0 + rows.ySize <= ny &&
              (rows.ySize == 1 || static_cast<std::size_t>(rows.ySize) * nx <= bandCells),
          "band shape");
    if (sameBand) Check(rows.ySize == lastRows, "rows of a band in every layer");
    lastY0 = band.y0;
    lastZ = band.z;
    lastRows = rows.ySize;
    for (std::int32_t r = 0; r < rows.ySize; ++r) {
      for (std::int32_t x = 0; x < nx; ++x) {
        const std::size_t index =
            (static_cast<std::size_t>(band.z) * ny + band.y0 + r) * nx + x;
        ++visits[index];
        Check(rows.Value(static_cast<std::size_t>(r) * nx + x) ==
                  CellAt(volume, x, band.y0 + r, band.z),
              "band cell");
      }
    }
  };
  const voxloom::Df3ReadResult banded = voxloom::ReadDf3InBands(path, bandCells, visit);
  Check(banded.ok && banded.volume.CellCount() == 0 && banded.sizes == volume.sizes &&
            voxloom::BytesPerCell(banded.depth) == static_cast<std::size_t>(volume.bytesPerCell),
        "banded outcome: " + banded.reason);
  Check(std::all_of(visits.begin(), visits.end(), [](std::uint8_t n) { return n == 1; }),
        "every cell once");
  bool face = false;
  for (std::int32_t z = 0; z < nz; ++z) {
    for (std::int32_t y = 0; y < ny; ++y) {
      for (std::int32_t x = 0; x < nx; ++x) {
        const bool onFace =
            x == 0 || x == nx - 1 || y == 0 || y == ny - 1 || z == 0 || z == nz - 1;
        face = face || (onFace && CellAt(volume, x, y, z) != 0);
      }
    }
  }
  Check(survey.Finish().touchesFace == face, "a face touched");
}

// The same bytes through a pipe, which has no length to look at first: the same outcome.
void CheckPipe(const std::uint8_t* data, std::size_t size, const voxloom::Df3ReadResult& file) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::uint64_t cells = std::uint64_t(file.sizes[0]) * file.sizes[1] * file.sizes[2];
  {
    voxloom::test::PipeFeed pipe(bytes);
    const voxloom::Df3ReadResult read = voxloom::ReadDf3(pipe.Path());
    if (cells > voxloom::kMaxCells) {
      // With no length to judge first, a header claiming more cells than can be held is
      // refused before any of its body is read.
      Check(!read.ok && read.failure == voxloom::Df3Failure::kNoMemory,
            "a pipe claiming more than can be held is refused: " + read.reason);
      return;
    }
    Check(read.ok == file.ok && read.failure == file.failure, "a pipe gives the outcome of the file");
    // Only a file's whole length is known: a pipe is not read beyond the longest body.
    Check(read.reason == file.reason || (size > 6 && size - 6 > 4 * cells),
          "a pipe gives the reason of the file: " + read.reason + " / " + file.reason);
    bool sameCells = read.sizes == file.sizes && read.depth == file.depth &&
                     read.volume.Sizes() == file.volume.Sizes();
    for (std::size_t i = 0; sameCells && i < read.volume.CellCount(); ++i) {
      sameCells = read.volume.CellValue(i) == file.volume.CellValue(i);
    }
    Check(sameCells, "a pipe gives the cells of the file");
  }
  // Endless zeros after the bytes: the read ends, refusing the length, having taken no more
  // than the longest body the header allows, a pipe's capacity and a read's chunk.
  if (size < 6 || cells > kWalkedCells) return;
  const std::uint64_t bound = 6 + 4 * cells + (std::uint64_t{256} << 10);
  voxloom::test::PipeFeed endless(bytes, bound + (std::uint64_t{256} << 10));
  const voxloom::Df3ReadResult read = voxloom::ReadDf3(endless.Path());
  const std::uint64_t sent = endless.Finish();
  Check(!read.ok && read.failure == voxloom::Df3Failure::kBadLength,
        "a pipe longer than its header allows is refused: " + read.reason);
  Check(sent <= bound, "a pipe is read no further than its header allows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool restarting = (voxloom::fuzz::RestartInterruptedReads(), true);
  static_cast<void>(restarting);
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;
  const voxloom::Df3ReadResult read = voxloom::ReadDf3(voxloom::fuzz::InputPath());
  CheckPipe(data, size, read);
  if (size < 6) {
    Check(!read.ok && read.failure == voxloom::Df3Failure::kShortHeader, "short header");
    return 0;
  }
  const std::array<std::uint16_t, 3> sizes = {static_cast<std::uint16_t>(data[0] << 8 | data[1]),
                                              static_cast<std::uint16_t>(data[2] << 8 | data[3]),
                                              static_cast<std::uint16_t>(data[4] << 8 | data[5])};
  Check(read.sizes == sizes, "sizes");
  const std::optional<int> bytesPerCell = voxloom::InferDf3BytesPerCell(sizes, size - 6);
  Check(read.ok == bytesPerCell.has_value(), "length judged");
  if (!read.ok) {
    Check(read.failure == voxloom::Df3Failure::kBadLength, "length refused");
    Check(read.reason == voxloom::Df3LengthProblem(sizes, size) && !read.reason.empty(),
          "length reason");
    return 0;
  }
  Check(voxloom::BytesPerCell(read.depth) == static_cast<std::size_t>(*bytesPerCell),
        "bytes per cell");
  const FileCells file{sizes, *bytesPerCell, data + 6};
  const std::uint64_t cells = std::uint64_t(sizes[0]) * sizes[1] * sizes[2];
  Check(read.volume.CellCount() == cells, "every cell held");
  if (cells > kWalkedCells) return 0;
  for (std::size_t i = 0; i < cells; ++i) {
    const auto x = static_cast<std::int32_t>(i % sizes[0]);
    const auto y = static_cast<std::int32_t>(i / sizes[0] % sizes[1]);
    const auto z = static_cast<std::int32_t>(i / sizes[0] / sizes[1]);
    Check(read.volume.CellValue(i) == CellAt(file, x, y, z), "cells as they stand");
  }
  CheckFigures(file, read.volume);
  if (cells == 0) return 0;
  const std::size_t bandCells = 1 + data[size - 1] % 64u;
  CheckBands(voxloom::fuzz::InputPath(), file, bandCells);
  const voxloom::test::PipeFeed pipe(std::string(reinterpret_cast<const char*>(data), size));
  CheckBands(pipe.Path(), file, bandCells);
  return 0;
}
