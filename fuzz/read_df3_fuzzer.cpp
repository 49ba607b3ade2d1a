// Feeds arbitrary bytes to the df3 reader the way a file reaches it (written to disk, then
// read), and traps unless it judges the length as POV-Ray does: sound exactly when the bytes
// after the 6-byte header are 1, 2 or 4 per cell, with the cells kept as they stand. Every
// sound volume then goes through the figures and the three projections, which must agree on
// its largest value and account for every cell.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/density_figures.h"
#include "core/density_projection.h"
#include "core/df3_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFigures(const voxloom::DensityView& view) {
  const voxloom::DensityFigures figures = voxloom::ComputeFigures(view);
  Check(figures.cells == view.CellCount());
  std::uint64_t binned = 0;
  for (const voxloom::HistogramBin& bin : figures.histogram) binned += bin.cells;
  Check(binned == figures.cells);
  if (figures.cells == 0) return;
  Check(figures.minimum <= figures.maximum && figures.maximum <= view.FullScale());
  Check(figures.mean >= figures.minimum && figures.mean <= figures.maximum);
  for (const auto axis :
       {voxloom::ProjectionAxis::kZ, voxloom::ProjectionAxis::kY, voxloom::ProjectionAxis::kX}) {
    const voxloom::DensityImage image = voxloom::ProjectMaximum(view, axis);
    std::uint32_t brightest = 0;
    for (const std::uint32_t value : image.values) brightest = std::max(brightest, value);
    Check(brightest == figures.maximum);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;
  const voxloom::Df3ReadResult read = voxloom::ReadDf3(voxloom::fuzz::InputPath());
  if (size < 6) {
    Check(!read.ok && read.failure == voxloom::Df3Failure::kShortHeader);
    return 0;
  }
  const std::array<std::uint16_t, 3> sizes = {static_cast<std::uint16_t>(data[0] << 8 | data[1]),
                                              static_cast<std::uint16_t>(data[2] << 8 | data[3]),
                                              static_cast<std::uint16_t>(data[4] << 8 | data[5])};
  Check(read.volume.sizes == sizes);
  const std::optional<int> bytesPerCell = voxloom::InferDf3BytesPerCell(sizes, size - 6);
  Check(read.ok == bytesPerCell.has_value());
  if (!read.ok) {
    Check(read.failure == voxloom::Df3Failure::kBadLength);
    Check(read.reason == voxloom::Df3LengthProblem(sizes, size) && !read.reason.empty());
    return 0;
  }
  Check(read.volume.bytesPerCell == *bytesPerCell);
  Check(read.volume.cells.size() == size - 6 &&
        std::equal(read.volume.cells.begin(), read.volume.cells.end(), data + 6));
  CheckFigures(read.volume.View());
  return 0;
}
