/*
 * Checks the statistics that ComputeFigures gathers from a volume: cell and zero counts, minimum,
 * maximum, mean and a histogram whose bins divide the whole range of the cell depth. The figures
 * tests build small volumes from literal bytes, most significant byte first, and compare the
 * resulting fields. The last test checks instead that a VoxelVolume hands out its loaded grid and
 * notices when the declared sizes no longer fit it.
 */
#include "core/analysis/figures.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/example_volume.h"

namespace voxloom {
namespace {

using Bytes = std::vector<std::uint8_t>;

Volume ViewOfBytes(const Bytes& cells, int bytesPerCell, std::int32_t x) {
  return test::VolumeOfBytes(x, 1, 1, bytesPerCell, cells);
}

TEST(ComputeFigures, EightBitExample) {
  const Bytes cells{0, 100, 100, 0, 50, 255, 255, 50, 0, 100, 100, 0,
                    0, 50,  50,  0, 25, 100, 100, 25, 0, 25,  25,  0};
  const DensityFigures figures = ComputeFigures(test::VolumeOfBytes(4, 3, 2, 1, cells));
  EXPECT_EQ(figures.cells, 24u);
  EXPECT_EQ(figures.zeroCells, 8u);
  EXPECT_DOUBLE_EQ(figures.ZeroShare(), 8.0 / 24);
  EXPECT_EQ(figures.minimum, 0u);
  EXPECT_EQ(figures.maximum, 255u);
  EXPECT_DOUBLE_EQ(figures.mean, 1410.0 / 24);
  // 0 x8 and 25 x4 | 50 x4 | 100 x6 | 255 x2.
  const std::uint64_t counts[kHistogramBins] = {12, 4, 0, 6, 0, 0, 0, 0, 0, 2};
  // Bin i starts at i * 256 / 10 rounded up: 25.6 gives 26, 51.2 gives 52, and 128 is exact. Bins
  // therefore hold 25 or 26 values.
  const std::uint32_t firsts[kHistogramBins] = {0, 26, 52, 77, 103, 128, 154, 180, 205, 231};
  for (int i = 0; i < kHistogramBins; ++i) {
    EXPECT_EQ(figures.histogram[i].cells, counts[i]) << "bin " << i;
    EXPECT_EQ(figures.histogram[i].first, firsts[i]) << "bin " << i;
    EXPECT_EQ(figures.histogram[i].last, i + 1 < kHistogramBins ? firsts[i + 1] - 1 : 255u);
  }
}

TEST(ComputeFigures, BinsSpanTheWholeRangeOfEachDepth) {
  const Bytes sixteen{0xff, 0xff, 0x19, 0x99, 0x19, 0x9a};  // 65535, 6553, 6554
  const DensityFigures a = ComputeFigures(ViewOfBytes(sixteen, 2, 3));
  // 65536 / 10 is 6553.6, so 6553 and 6554 fall on either side of the first border.
  EXPECT_EQ(a.histogram[0].last, 6553u);
  EXPECT_EQ(a.histogram[1].first, 6554u);
  EXPECT_EQ(a.histogram[9].last, 65535u);
  EXPECT_EQ(a.histogram[0].cells, 1u);
  EXPECT_EQ(a.histogram[1].cells, 1u);
  EXPECT_EQ(a.histogram[9].cells, 1u);
  EXPECT_EQ(a.minimum, 6553u);

  const Bytes thirtyTwo{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const DensityFigures b = ComputeFigures(ViewOfBytes(thirtyTwo, 4, 2));
  EXPECT_EQ(b.histogram[9].last, 4294967295u);
  EXPECT_EQ(b.histogram[9].cells, 2u);
  // The sum of the two largest values passes 2^32 without losing the mean.
  EXPECT_DOUBLE_EQ(b.mean, 4294967295.0);
  EXPECT_EQ(b.zeroCells, 0u);
}

TEST(ComputeFigures, NoCellsGiveZeroCountsAndEmptyBins) {
  const DensityFigures figures = ComputeFigures(test::VolumeOfBytes(0, 5, 5, 4, {}));
  EXPECT_EQ(figures.cells, 0u);
  // The share is defined as 0 here, where 0 / 0 would give NaN.
  EXPECT_EQ(figures.ZeroShare(), 0.0);
  for (const HistogramBin& bin : figures.histogram) EXPECT_EQ(bin.cells, 0u);
}

TEST(Grid, IsTheLoadedVolumeAndTellsAMismatchedOne) {
  VoxelVolume volume;
  volume.SetDims(2, 1, 1);
  ASSERT_TRUE(volume.Resize(2, 1, 1));
  ASSERT_TRUE(volume.SetCell(1, 0, 0, 9));
  ASSERT_TRUE(volume.GridMatchesDims());
  const Volume& grid = volume.Grid();
  EXPECT_EQ(grid.CellValue(grid.CellIndex(1, 0, 0)), 9u);
  EXPECT_EQ(grid.Depth(), CellDepth::k8);
  // SetDims changes the declared sizes but leaves the grid at 2 x 1 x 1, hence the mismatch.
  volume.SetDims(3, 1, 1);
  EXPECT_FALSE(volume.GridMatchesDims());
}

}  // namespace
}  // namespace voxloom
