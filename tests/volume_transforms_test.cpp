/*
 * Pads and mirrors small voxel grids and compares the flat cell array with one worked out by hand.
 * Cells lie with x running fastest, then y, then z, and the expected arrays are written in that
 * order. PadVolume returns a new optional volume, so its tests also look at refusals and at the
 * source staying as it was; FlipY changes its argument in place. Grids of 8-bit cells go through
 * the helpers, while deeper ones are filled and read through typed spans.
 */
#include "core/volume/transforms.h"

#include <gtest/gtest.h>

#include <vector>

namespace voxloom {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The copy does not check its target, so cells must hold no more than x * y * z values. A failed
// Resize is recorded by EXPECT_TRUE, since the ASSERT forms cannot be used in a function that
// returns a value.
Volume VolumeOf(std::int32_t x, std::int32_t y, std::int32_t z, const Bytes& cells) {
  Volume volume(CellDepth::k8);
  EXPECT_TRUE(volume.Resize(x, y, z));
  std::copy(cells.begin(), cells.end(), volume.MutableCells<std::uint8_t>().begin());
  return volume;
}

Bytes CellsOf(const Volume& volume) {
  return {volume.Cells<std::uint8_t>().begin(), volume.Cells<std::uint8_t>().end()};
}

std::uint32_t CellAt(const Volume& volume, std::int32_t x, std::int32_t y, std::int32_t z) {
  return volume.CellValue(volume.CellIndex(x, y, z));
}

TEST(PadVolume, SurroundsTheCellsWithZerosOnEveryFace) {
  const Volume volume = VolumeOf(2, 1, 1, {7, 9});
  const std::optional<Volume> padded = PadVolume(volume, 1);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->XSize(), 4);
  EXPECT_EQ(padded->YSize(), 3);
  EXPECT_EQ(padded->ZSize(), 3);
  Bytes expected(36, 0);
  // In the 4 x 3 x 3 result, (1, 1, 1) is cell 1 + 4 * (1 + 3 * 1) = 17, and its neighbour in x is
  // cell 18.
  expected[padded->CellIndex(1, 1, 1)] = 7;
  expected[padded->CellIndex(2, 1, 1)] = 9;
  EXPECT_EQ(CellsOf(*padded), expected);
  EXPECT_EQ(CellsOf(volume), (Bytes{7, 9}));
}

TEST(PadVolume, KeepsEveryCellAtItsShiftedPlace) {
  Bytes cells(4 * 3 * 2);
  // The values run from 1 to 24 with no zero among them, so counting nonzero cells after padding
  // counts the original cells.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i + 1);
  const Volume volume = VolumeOf(4, 3, 2, cells);
  const std::optional<Volume> padded = PadVolume(volume, 2);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->XSize() * padded->YSize() * padded->ZSize(), 8 * 7 * 6);
  std::size_t nonZero = 0;
  for (const std::uint8_t cell : padded->Cells<std::uint8_t>()) nonZero += cell != 0;
  EXPECT_EQ(nonZero, cells.size());
  EXPECT_EQ(CellAt(*padded, 2, 2, 2), 1);
  // The last source cell (3, 2, 1) has index 3 + 4 * (2 + 3 * 1) = 23 and so holds 24; a border of
  // 2 moves it to (5, 4, 3).
  EXPECT_EQ(CellAt(*padded, 5, 4, 3), 24);
  EXPECT_EQ(CellAt(*padded, 1, 4, 3), 0);
}

TEST(PadVolume, NoBorderIsACopy) {
  const Volume volume = VolumeOf(3, 1, 1, {1, 2, 3});
  const std::optional<Volume> same = PadVolume(volume, 0);
  ASSERT_TRUE(same);
  EXPECT_EQ(CellsOf(*same), (Bytes{1, 2, 3}));
}

TEST(PadVolume, RefusesANegativeBorderAndAnOverflow) {
  const Volume volume = VolumeOf(2, 2, 2, Bytes(8, 1));
  EXPECT_FALSE(PadVolume(volume, -1));
  // INT32_MAX / 2 is 1073741823, and 2 + 2 * 1073741823 = 2147483648 is one more than a 32-bit
  // size can hold.
  EXPECT_FALSE(PadVolume(volume, INT32_MAX / 2));
}

TEST(PadVolume, ADeepVolumeKeepsItsDepthAndItsCells) {
  Volume volume(CellDepth::k32);
  ASSERT_TRUE(volume.Resize(2, 1, 1));
  // Neither value fits in 16 bits, so a copy through a narrower cell type would change them.
  volume.MutableCells<std::uint32_t>()[0] = 70000;
  volume.MutableCells<std::uint32_t>()[1] = 4294967295u;
  const std::optional<Volume> padded = PadVolume(volume, 1);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->Depth(), CellDepth::k32);
  EXPECT_EQ(padded->XSize(), 4);
  EXPECT_EQ(padded->YSize(), 3);
  EXPECT_EQ(padded->ZSize(), 3);
  std::vector<std::uint32_t> expected(36, 0);
  expected[1 + 4 * (1 + 3 * 1)] = 70000;
  expected[2 + 4 * (1 + 3 * 1)] = 4294967295u;
  const std::span<const std::uint32_t> cells = padded->Cells<std::uint32_t>();
  EXPECT_EQ(std::vector<std::uint32_t>(cells.begin(), cells.end()), expected);
  EXPECT_FALSE(PadVolume(volume, -1));
}

TEST(FlipY, MirrorsTheRowsOfADeepVolume) {
  Volume volume(CellDepth::k16);
  ASSERT_TRUE(volume.Resize(2, 3, 1));
  const std::uint16_t rows[] = {1, 2, 300, 400, 50000, 60000};
  std::copy(std::begin(rows), std::end(rows), volume.MutableCells<std::uint16_t>().begin());
  FlipY(volume);
  const std::span<const std::uint16_t> cells = volume.Cells<std::uint16_t>();
  EXPECT_EQ(std::vector<std::uint16_t>(cells.begin(), cells.end()),
            (std::vector<std::uint16_t>{50000, 60000, 300, 400, 1, 2}));
}

TEST(FlipY, MirrorsTheRowsOfEveryLayer) {
  // 2 x 3 x 2: rows of two cells, three rows per layer.
  Volume volume = VolumeOf(2, 3, 2, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16});
  FlipY(volume);
  // Each layer is mirrored by itself: the outer rows trade places, the middle one stays, and no
  // row moves to the other layer. A second flip must therefore restore the start.
  EXPECT_EQ(CellsOf(volume), (Bytes{5, 6, 3, 4, 1, 2, 15, 16, 13, 14, 11, 12}));
  FlipY(volume);
  EXPECT_EQ(CellsOf(volume), (Bytes{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));
}

}  // namespace
}  // namespace voxloom
