/*
 * Checks the volume's two separate notions of size: the declared sizes, which SetDims stores
 * without question, and the extents of the grid that Resize really made. Cell access goes by the
 * grid, and a refused Resize must leave the old grid with its contents. The last tests cover the
 * memory cost of a huge grid and the overflow check in the cell count.
 */
#include "core/volume/voxel_volume.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/memory_use.h"

namespace voxloom {
namespace {

// There is one cell even before the first Resize, so (0, 0, 0) can be read while all three
// declared sizes are 0.
TEST(VoxelVolume, StartsWithZeroSizesAndOneZeroCell) {
  const VoxelVolume volume;
  EXPECT_EQ(volume.XDim(), 0);
  EXPECT_EQ(volume.YDim(), 0);
  EXPECT_EQ(volume.ZDim(), 0);
  EXPECT_EQ(volume.GetCell(0, 0, 0), std::optional<std::uint8_t>(0));
  EXPECT_EQ(volume.VoxelData().size(), 1u);
  EXPECT_FALSE(volume.GetCell(1, 0, 0));
}

TEST(VoxelVolume, ResizeGivesZeroCellsInCellIndexOrder) {
  VoxelVolume volume;
  ASSERT_TRUE(volume.Resize(4, 3, 2));
  ASSERT_EQ(volume.VoxelData().size(), 24u);
  for (const std::uint8_t cell : volume.VoxelData()) EXPECT_EQ(cell, 0);
  ASSERT_TRUE(volume.SetCell(3, 2, 1, 9));
  ASSERT_TRUE(volume.SetCell(1, 0, 0, 5));
  // With x running fastest, (3, 2, 1) is 3 + 4 * (2 + 3 * 1) = 23, the last of the 24 cells.
  EXPECT_EQ(volume.VoxelData()[23], 9);
  EXPECT_EQ(volume.VoxelData()[1], 5);
  EXPECT_EQ(volume.CellIndex(3, 2, 1), 23u);
  EXPECT_EQ(volume.GetCell(3, 2, 1), std::optional<std::uint8_t>(9));
  // Resize leaves the declared sizes alone.
  EXPECT_EQ(volume.XDim(), 0);
}

struct RefusedSizes {
  std::int32_t x, y, z;
};

class RefusedResize : public ::testing::TestWithParam<RefusedSizes> {};

TEST_P(RefusedResize, FailsAndKeepsThePreviousGrid) {
  // The limit of 1000 cells is what refuses 10 x 10 x 11 = 1100 below. The cell set to 42 shows
  // that the old contents survive, not just the old extents.
  VoxelVolume volume(1000);
  ASSERT_TRUE(volume.Resize(2, 2, 1));
  ASSERT_TRUE(volume.SetCell(1, 1, 0, 42));
  const auto [x, y, z] = GetParam();
  EXPECT_FALSE(volume.Resize(x, y, z));
  EXPECT_EQ(volume.ExtentX(), 2);
  EXPECT_EQ(volume.ExtentY(), 2);
  EXPECT_EQ(volume.ExtentZ(), 1);
  EXPECT_EQ(volume.GetCell(1, 1, 0), std::optional<std::uint8_t>(42));
}

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedResize,
                         ::testing::Values(RefusedSizes{0, 5, 5}, RefusedSizes{-1, 5, 5},
                                           RefusedSizes{5, 5, 0}, RefusedSizes{5, -7, 5},
                                           RefusedSizes{10, 10, 11},  // over the cell limit
                                           RefusedSizes{kMax32, kMax32, kMax32}));

TEST(VoxelVolume, CellAccessIsCheckedAgainstTheGridNotTheSizes) {
  VoxelVolume volume;
  ASSERT_TRUE(volume.Resize(4, 3, 2));
  // Sizes larger than the grid: (5, 0, 0) lies inside 9 x 9 x 9 but outside 4 x 3 x 2. Each axis
  // needs its own check, because index 5 does exist in the flat array, as cell (1, 1, 0).
  volume.SetDims(9, 9, 9);
  EXPECT_FALSE(volume.GetCell(5, 0, 0));
  EXPECT_TRUE(volume.GetCell(3, 2, 1));
  EXPECT_FALSE(volume.SetCell(5, 0, 0, 1));
  EXPECT_FALSE(volume.SetCell(-1, 0, 0, 1));
  EXPECT_FALSE(volume.GetCell(0, 3, 0));
  EXPECT_FALSE(volume.GetCell(0, 0, -1));
  EXPECT_FALSE(volume.GridMatchesDims());
  for (const std::uint8_t cell : volume.VoxelData()) EXPECT_EQ(cell, 0);
}

TEST(VoxelVolume, SetDimsStoresAnyValue) {
  VoxelVolume volume;
  volume.SetDims(-3, 0, kMax32);
  EXPECT_EQ(volume.XDim(), -3);
  EXPECT_EQ(volume.YDim(), 0);
  EXPECT_EQ(volume.ZDim(), kMax32);
  EXPECT_EQ(volume.ExtentX(), 1);
}

TEST(VoxelVolume, AHugeGridCostsNothingUntilWritten) {
  const auto [x, y, z, cells] = test::kHugeGrid;
  VoxelVolume volume;
  const std::optional<std::size_t> before = test::ResidentBytes();
  ASSERT_TRUE(before) << "no /proc/self/statm here";
  ASSERT_TRUE(volume.Resize(x, y, z));
  EXPECT_EQ(volume.VoxelData().size(), cells);
  // Writing the far corner shows that the grid reaches its full size, yet it should touch just a
  // little memory.
  EXPECT_TRUE(volume.SetCell(x - 1, y - 1, z - 1, 1));
  EXPECT_EQ(volume.GetCell(x - 1, y - 1, z - 1), std::optional<std::uint8_t>(1));
  if (!test::kResidentMemoryShowsLazyGrids) {
    GTEST_SKIP() << "ThreadSanitizer's calloc writes the whole grid, so its cost shows nothing";
  }
  EXPECT_LT(*test::ResidentBytes() - *before, test::kSmallGrowth);
}

TEST(CellCount, RefusesNonPositiveSizesAndOverflow) {
  EXPECT_EQ(CountCells(4, 3, 2), std::optional<std::size_t>(24));
  // The square of the largest 32-bit size, about 4.6e18, still fits a 64-bit count; the third
  // factor two lines down is what overflows it.
  EXPECT_EQ(CountCells(kMax32, kMax32, 1),
            std::optional<std::size_t>(std::size_t{kMax32} * std::size_t{kMax32}));
  EXPECT_FALSE(CountCells(kMax32, kMax32, kMax32));
  EXPECT_FALSE(CountCells(0, 1, 1));
  EXPECT_FALSE(CountCells(1, 1, -1));
}

}  // namespace
}  // namespace voxloom
