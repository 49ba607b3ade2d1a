/*
 * Writes texts to a temporary folder, reads them into a volume and compares the outcome, the
 * described position of a failure, the sizes and the cells. Two parameterised suites take their
 * cases from shared tables and repeat each case under several read settings, which must all agree.
 * The single tests that follow cover what a table cannot show: what a failed read leaves in a
 * volume that already held something, how much memory a huge grid takes, fields cut by buffer
 * ends, and how much of a file is read at all.
 */
#include "core/text/voxel_text_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/memory_use.h"
#include "tests/support/read_cases.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using test::Cells;
using test::Dims;
using test::kExampleText;
using test::kExampleCells;
using test::kLayoutCases;
using test::LayoutCase;
using test::ReadCase;

class ReadVoxelTextCase : public ::testing::TestWithParam<ReadCase> {};

// The reads every case is run through: as the window reads a small file (the field scanner
// alone), and in chunks by the block parser with the fastest field finder this processor has
// and with the portable one, which is all that a processor without AVX2 runs.
std::vector<std::pair<const char*, ParallelReadSettings>> ReadsUnderTest() {
  // Same split as the plain chunked read, so a difference between the two points to the parser and
  // not to where the text was cut.
  ParallelReadSettings portable = ParallelReadSettings::Split(7, 4);
  portable.portableParser = true;
  return {{"as the window reads", {}},
          {"in chunks", ParallelReadSettings::Split(7, 4)},
          {"in chunks by the portable parser", portable}};
}

TEST_P(ReadVoxelTextCase, GivesTheExpectedOutcomeAndVolume) {
  const ReadCase& c = GetParam();
  const test::TemporaryFolder folder;
  const auto path = folder.Write("input.txt", c.text);
  for (const auto& [name, settings] : ReadsUnderTest()) {
    SCOPED_TRACE(name);
    // A new volume for each setting, so cells left by one read cannot make the next one pass.
    VoxelVolume volume;
    const LoadResult result = ReadVoxelText(path, volume, settings);

    EXPECT_EQ(result.ok(), c.ok);
    EXPECT_EQ(result.dimensionsRead, c.dimensionsRead);
    EXPECT_EQ(result.Describe(), c.where);
    // Sizes and cells are compared for failing cases too: what a failed read leaves behind is part
    // of the expected outcome.
    EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), c.dims);
    const auto data = volume.VoxelData();
    EXPECT_EQ(Cells(data.begin(), data.end()), c.cells);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadVoxelTextCase, ::testing::ValuesIn(test::kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ReadVoxelTextLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReadVoxelTextLayout, GivesTheCellsOrSaysWhereAndWhy) {
  const LayoutCase& c = GetParam();
  const test::TemporaryFolder folder;
  const auto path = folder.Write("input.txt", c.text);
  for (ParallelReadSettings settings :
       {ParallelReadSettings::OneThread(), ParallelReadSettings::Split(3, 4)}) {
    // The loop variable is a copy, so the layout of the case can be set on it without touching the
    // other setting.
    settings.layout = c.layout;
    VoxelVolume volume;
    const LoadResult result = ReadVoxelText(path, volume, settings);
    EXPECT_EQ(result.Describe(), c.where);
    EXPECT_EQ(result.look, c.look);
    const auto data = volume.VoxelData();
    EXPECT_EQ(Cells(data.begin(), data.end()), c.cells);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadVoxelTextLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadVoxelText, MissingFileLeavesTheVolumeUnchanged) {
  const test::TemporaryFolder folder;
  VoxelVolume volume;
  // This load gives the volume sizes and cells to lose; without it, an unchanged volume would look
  // the same as an empty one.
  ASSERT_EQ(ReadVoxelText(folder.Write("cloud.txt", kExampleText), volume).ok(), true);
  const LoadResult result = ReadVoxelText(folder.Path() / "absent.txt", volume);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.dimensionsRead);
  EXPECT_EQ(result.Describe(), "the file could not be opened: No such file or directory");
  EXPECT_EQ(volume.XDim(), 4);
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), kExampleCells);
}

TEST(ReadVoxelText, DirectoryIsAFailedRead) {
  const test::TemporaryFolder folder;
  VoxelVolume volume;
  const LoadResult result = ReadVoxelText(folder.Path(), volume);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.dimensionsRead);
  EXPECT_EQ(volume.XDim(), 0);
  // The wording is left open here; it is enough that some reason is given.
  EXPECT_FALSE(result.reason.empty());
}

TEST(ReadVoxelText, SizesAreStoredOnlyOnceAllThreeAreRead) {
  const test::TemporaryFolder folder;
  VoxelVolume volume;
  // These sizes share no number with the text below, so even one size stored too early would show.
  volume.SetDims(7, 8, 9);
  EXPECT_FALSE(ReadVoxelText(folder.Write("short.txt", "4,3"), volume).dimensionsRead);
  EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), (Dims{7, 8, 9}));
}

TEST(ReadVoxelText, GridTooLargeKeepsTheSizesAndThePreviousGrid) {
  const test::TemporaryFolder folder;
  // The limit of 100 cells lies below the 10 * 10 * 2 = 200 that the text asks for, so the grid is
  // refused after its sizes were read.
  VoxelVolume volume(100);
  const LoadResult result = ReadVoxelText(folder.Write("big.txt", "10,10,2\n1"), volume);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.dimensionsRead);
  EXPECT_EQ(result.Describe(), "a grid of 10 x 10 x 2 cells cannot be held in memory");
  EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), (Dims{10, 10, 2}));
  // The one cell is the grid a volume starts with. Sizes and grid disagree after this failure, so
  // the sizes must not be used to index the cells.
  EXPECT_EQ(volume.VoxelData().size(), 1u);
}

TEST(ReadVoxelText, MistypedHugeSizesFailWithoutTouchingTheirMemory) {
  const auto [x, y, z, cells] = test::kHugeGrid;
  const std::string sizes = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
  const test::TemporaryFolder folder;
  const auto path = folder.Write("typo.txt", sizes + "\n1\n");
  VoxelVolume volume;
  // Taken after the file is written and right before the read, so the growth measured below
  // belongs to the read.
  const std::optional<std::size_t> before = test::ResidentBytes();
  ASSERT_TRUE(before) << "no /proc/self/statm here";
  const LoadResult result = ReadVoxelText(path, volume);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.dimensionsRead);
  EXPECT_EQ(volume.XDim(), x);
  // The grid was made: the read failed at the end of the data, not for want of memory.
  EXPECT_EQ(result.Describe(),
            "line 3, column 1: the file ends after 1 of " + std::to_string(cells) + " values");
  EXPECT_EQ(volume.VoxelData().size(), cells);
  // The skip comes after the other checks, so that those still run where memory growth says
  // nothing.
  if (!test::kResidentMemoryShowsLazyGrids) {
    GTEST_SKIP() << "ThreadSanitizer's calloc writes the whole grid, so its cost shows nothing";
  }
  EXPECT_LT(*test::ResidentBytes() - *before, test::kSmallGrowth);
}

// A text of several read buffers, with blanks and line-end forms that vary field by field, so
// that fields, blanks and CRLF pairs straddle buffer boundaries.
TEST(ReadVoxelText, FieldsStraddlingReadBuffersAreReadWhole) {
  constexpr std::int32_t kX = 100, kY = 100, kZ = 150;
  // The fixed seed makes the same text on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Each entry ends exactly one field, however many characters it has: ",\r\n\n" must not produce
  // an empty field, since one expected cell is added per separator.
  const char* separators[] = {",", "\n", "\r\n", " ,\t", "\r", ",\r\n\n", "\t\n"};
  std::string text = std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kZ);
  Cells expected;
  for (std::int32_t i = 0; i < kX * kY * kZ; ++i) {
    // Values run from -70 to 329, so both ends of the clamp are used: -70 becomes 0 and 329
    // becomes 255.
    const int value = static_cast<int>(random() % 400) - 70;
    text += separators[random() % std::size(separators)];
    text += std::to_string(value);
    expected.push_back(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
  }
  // Guards the test itself: a text that fitted into one buffer would have no field cut by a
  // boundary.
  ASSERT_GT(text.size(), std::size_t{3} << 20);

  const test::TemporaryFolder folder;
  VoxelVolume volume;
  const LoadResult result = ReadVoxelText(folder.Write("large.txt", text), volume);
  ASSERT_TRUE(result.ok()) << result.Describe();
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), expected);

  // The same text with its very last value spoilt: the failure is placed on the last line.
  text += "x";
  // A line ends at LF, at CR or at the pair CRLF, so both characters are counted and each pair is
  // taken off once. For "1\r\n2\r3" that is 1 + 1 + 2 - 1 = 3 lines.
  const std::size_t lines = 1 + std::count(text.begin(), text.end(), '\n') +
                            std::count(text.begin(), text.end(), '\r') -
                            [&] {
                              std::size_t pairs = 0;
                              for (std::size_t i = 1; i < text.size(); ++i)
                                pairs += text[i - 1] == '\r' && text[i] == '\n';
                              return pairs;
                            }();
  const LoadResult spoilt = ReadVoxelText(folder.Write("spoilt.txt", text), volume);
  EXPECT_FALSE(spoilt.ok());
  EXPECT_EQ(spoilt.line, lines);
  // The spoilt value leaves 0 in its cell, while the value just before it has already been stored.
  EXPECT_EQ(volume.VoxelData().back(), 0);
  EXPECT_EQ(volume.VoxelData()[volume.VoxelData().size() - 2], expected[expected.size() - 2]);
}

}  // namespace
}  // namespace voxloom

namespace voxloom {
namespace {

// Bytes this process has read through read(2) and its kin so far (Linux's per-process count).
std::uint64_t BytesReadByThisProcess() {
  // The file holds lines of a key and a number, such as "rchar: 1234", so reading word and number
  // in turn walks through it. If it cannot be opened, the loop does not run and the result is 0,
  // which the caller takes to mean that there is no count.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

TEST(ReadVoxelText, WhatFollowsTheLastValueIsNotEvenReadFromDisk) {
  const test::TemporaryFolder folder;
  // The tail is 64 MiB of a letter that is no number, far above the 4 MiB allowed below, so
  // reading on to the end would show clearly.
  const auto path = folder.Write("tail.txt", "1,1,1\n7\n" + std::string(64 << 20, 'x'));
  if (BytesReadByThisProcess() == 0) GTEST_SKIP() << "no per-process read count here";
  VoxelVolume volume;
  // Reading the counter adds a few bytes to it, which the 4 MiB margin absorbs. Bytes reached
  // through a memory mapping are not in this count, so the check holds just for a reader that uses
  // read calls.
  const std::uint64_t before = BytesReadByThisProcess();
  ASSERT_TRUE(ReadVoxelText(path, volume).ok());
  EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t{4} << 20);
  EXPECT_EQ(volume.GetCell(0, 0, 0), std::optional<std::uint8_t>(7));
}

}  // namespace
}  // namespace voxloom
