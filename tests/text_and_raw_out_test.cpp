#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/save/save.h"
#include "core/sources/raw_writer.h"
#include "core/text/voxel_text_reader.h"
#include "core/text/voxel_text_writer.h"
#include "tests/support/example_volume.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

std::string FileText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// A volume of the depth whose cells are set by value(index).
template <class Value>
Volume MakeVolume(CellDepth depth, std::int32_t x, std::int32_t y, std::int32_t z,
                  Value value) {
  Volume volume(depth);
  EXPECT_TRUE(volume.Resize(x, y, z));
  volume.Visit([&](auto cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i] = static_cast<CellOf<decltype(cells)>>(value(i));
    }
  });
  return volume;
}

// Saves the voxel text of volume at path, as convert does; the outcome of the save.
SaveResult SaveText(const std::filesystem::path& path, const Volume& volume) {
  SaveResult refused;
  const std::optional<FileContents> contents = VoxelTextContents(volume, refused);
  return contents ? SaveFile(path, *contents) : refused;
}

TEST(VoxelTextOut, TheExampleInItsCustomaryLayout) {
  const test::TemporaryFolder folder;
  const Volume example =
      MakeVolume(CellDepth::k8, 4, 3, 2, [](std::size_t i) { return test::kExampleCells[i]; });
  ASSERT_TRUE(SaveText(folder.Path() / "out.txt", example).ok());
  EXPECT_EQ(FileText(folder.Path() / "out.txt"), test::kExampleText);
}

// Random volumes at every depth, with each depth's extremes and every count of digits, go to
// text and back to the same cells: a df3 goes to text and back byte for byte. A row of one
// cell, and a text longer than the writer's buffer, are among them. The reader takes whole
// numbers of 32 bits with a sign, so 32-bit cells go up to 2147483647 here.
TEST(VoxelTextOut, ReadsBackAsTheSameCellsAtEveryDepth) {
  const test::TemporaryFolder folder;
  const std::filesystem::path path = folder.Path() / "out.txt";
  for (const CellDepth depth : {CellDepth::k8, CellDepth::k16, CellDepth::k32}) {
    const std::uint32_t top =
        std::min<std::uint32_t>(MaxCellValue(depth), std::numeric_limits<std::int32_t>::max());
    for (unsigned seed = 1; seed <= 40; ++seed) {
      std::mt19937 random(seed);
      const bool large = seed == 1;
      const std::int32_t x = large ? 1000 : seed == 2 ? 1 : 1 + static_cast<int>(random() % 9);
      const std::int32_t y = large ? 300 : 1 + static_cast<int>(random() % 7);
      const std::int32_t z = 1 + static_cast<int>(random() % 5);
      const Volume volume = MakeVolume(depth, x, y, z, [&](std::size_t) -> std::uint32_t {
        switch (random() % 4) {
          case 0: return 0;
          case 1: return top;
          case 2: {
            // A power of ten, or one below it: the edges of every count of digits.
            std::uint64_t power = 1;
            for (unsigned i = random() % 10; i > 0; --i) power *= 10;
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(power - random() % 2, top));
          }
          default: return static_cast<std::uint32_t>(random() % (std::uint64_t{top} + 1));
        }
      });
      ASSERT_TRUE(SaveText(path, volume).ok());
      Volume read(depth);
      const LoadResult loaded = ReadVoxelText(path, read);
      ASSERT_TRUE(loaded.ok()) << loaded.Describe();
      EXPECT_EQ(loaded.clampedCells, 0u);
      ASSERT_EQ(read.Sizes(), volume.Sizes());
      for (std::size_t i = 0; i < volume.CellCount(); ++i) {
        ASSERT_EQ(read.CellValue(i), volume.CellValue(i)) << "cell " << i << ", seed " << seed;
      }
    }
  }
}

TEST(VoxelTextOut, RefusesAVolumeOfNoCellsBeforeAnyFile) {
  const test::TemporaryFolder folder;
  const SaveResult refused = SaveText(folder.Path() / "out.txt", Volume(CellDepth::k16));
  EXPECT_EQ(refused.failure, SaveFailure::kSizeOutOfRange);
  EXPECT_EQ(refused.reason, "voxel text has sizes of 1 or more; the volume has 0 x 0 x 0 cells");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.txt"));
}

TEST(VoxelTextOut, AFullDiskFailsTheSave) {
  const Volume volume = MakeVolume(CellDepth::k32, 2, 1, 1, [](std::size_t) { return 7; });
  const SaveResult full = SaveText("/dev/full", volume);
  EXPECT_EQ(full.failure, SaveFailure::kDiskFull);
  EXPECT_EQ(full.systemText, "No space left on device");
}

// The cells alone, least significant byte first, x fastest, at every depth.
TEST(RawOut, CellsLittleEndianAtEveryDepth) {
  const test::TemporaryFolder folder;
  const struct {
    CellDepth depth;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {CellDepth::k8, {0x01, 0x78}},
      {CellDepth::k16, {0x01, 0x00, 0x78, 0x56}},
      {CellDepth::k32, {0x01, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}},
  };
  for (const auto& c : cases) {
    const Volume volume = MakeVolume(c.depth, 2, 1, 1, [](std::size_t i) -> std::uint32_t {
      return i == 0 ? 1u : 0x12345678u;
    });
    const FileContents contents = RawContents(volume);
    EXPECT_EQ(contents.size, c.bytes.size());
    ASSERT_TRUE(SaveFile(folder.Path() / "out.raw", contents).ok());
    EXPECT_EQ(test::ReadBytes(folder.Path() / "out.raw"), c.bytes);
  }
}

}  // namespace
}  // namespace voxloom
