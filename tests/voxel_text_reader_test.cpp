#include "core/voxel_text_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace voxloom {
namespace {

using Cells = std::vector<std::uint8_t>;
using Dims = std::array<std::int32_t, 3>;

const std::string kExample =
    "4,3,2\n0,100,100,0\n50,255,255,50\n0,100,100,0\n0,50,50,0\n25,100,100,25\n0,25,25,0\n";
const Cells kExampleCells = {0, 100, 100, 0, 50, 255, 255, 50, 0, 100, 100, 0,
                             0, 50,  50,  0, 25, 100, 100, 25, 0, 25,  25,  0};

struct ReadCase {
  const char* name;
  std::string text;
  bool ok;
  bool dimensionsRead;
  Dims dims;     // expected sizes; the start-up 0, 0, 0 when they were not read
  Cells cells;   // the whole grid expected afterwards
  std::string where;  // LoadResult::Describe(), empty when ok
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

Cells Padded(Cells cells, std::size_t size) {
  cells.resize(size, 0);
  return cells;
}

const ReadCase kReadCases[] = {
    {"Example", kExample, true, true, {4, 3, 2}, kExampleCells, ""},
    {"ExampleOnOneLine",
     "4,3,2,0,100,100,0,50,255,255,50,0,100,100,0,0,50,50,0,25,100,100,25,0,25,25,0", true,
     true, {4, 3, 2}, kExampleCells, ""},
    {"ValuesAreClamped", "2,1,1\n-5,300", true, true, {2, 1, 1}, {0, 255}, ""},
    {"ExtremeValuesAreClamped", "3,1,1\n-2147483648,2147483647,-0", true, true, {3, 1, 1},
     {0, 255, 0}, ""},
    {"SignsAndLeadingZeros", "3,1,1\n+5,007,-0000000000003", true, true, {3, 1, 1}, {5, 7, 0},
     ""},
    {"SurplusIsNeverRead", "1,1,1\n7,8,9", true, true, {1, 1, 1}, {7}, ""},
    {"InvalidSurplusIsNeverJudged", "1,1,1\n7\nnot numbers,, 1.5\x01", true, true, {1, 1, 1},
     {7}, ""},
    {"LastValueAtEndOfFile", "2,1,1\n4,5", true, true, {2, 1, 1}, {4, 5}, ""},
    {"CrLfLineEnds", "2,1,1\r\n4\r\n5\r\n", true, true, {2, 1, 1}, {4, 5}, ""},
    {"LoneCrLineEnds", "2,1,1\r4\r5", true, true, {2, 1, 1}, {4, 5}, ""},
    {"ByteOrderMark", "\xEF\xBB\xBF" "2,1,1\n4,5", true, true, {2, 1, 1}, {4, 5}, ""},
    {"BlanksAroundFields", " 2 ,\t1,1\t\n  4 ,\t 5 \t", true, true, {2, 1, 1}, {4, 5}, ""},
    {"BlankLinesMakeNoField", "\n\n2,1,1\n\n\r\n \t\n4\n\n5\n\n", true, true, {2, 1, 1},
     {4, 5}, ""},
    {"CommaAtLineEnd", "2,1,1,\n4,\r\n5,", true, true, {2, 1, 1}, {4, 5}, ""},

    {"EmptyFile", "", false, false, {0, 0, 0}, {0},
     "line 1, column 1: the file ends after 0 of 3 sizes"},
    {"TwoSizesOnly", "4,3", false, false, {0, 0, 0}, {0},
     "line 1, column 4: the file ends after 2 of 3 sizes"},
    {"BadThirdSize", "4,3,x\n1", false, false, {0, 0, 0}, {0},
     "line 1, column 5: \"x\" is not a whole number"},
    {"SizeOutOfRange", "4,99999999999,2", false, false, {0, 0, 0}, {0},
     "line 1, column 3: \"99999999999\" is outside the 32-bit integer range"},
    {"CommaAtStartOfFile", ",4,3,2", false, false, {0, 0, 0}, {0},
     "line 1, column 1: an empty field before this comma"},
    {"ZeroSize", "0,3,2\n", false, true, {0, 3, 2}, {0},
     "line 1, column 1: the size 0 is not positive"},
    {"NegativeSize", "4,\n-3,2\n1", false, true, {4, -3, 2}, {0},
     "line 2, column 1: the size -3 is not positive"},
    {"TooFewValues",
     "4,3,2\n0,100,100,0\n50,255,255,50\n0,100,100,0\n0,50,50,0\n25,100,100,25\n0,25,25\n", false,
     true, {4, 3, 2}, Padded(Cells(kExampleCells.begin(), kExampleCells.end() - 1), 24),
     "line 8, column 1: the file ends after 23 of 24 values"},
    {"TooFewValuesNoFinalLineEnd", "2,2,1\n1,2\n3", false, true, {2, 2, 1}, {1, 2, 3, 0},
     "line 3, column 2: the file ends after 3 of 4 values"},
    {"EmptyFieldBetweenCommas", "3,1,1\n5, ,6", false, true, {3, 1, 1}, {5, 0, 0},
     "line 2, column 4: an empty field before this comma"},
    {"CommaAtStartOfLine", "3,1,1\n5\n,6,7", false, true, {3, 1, 1}, {5, 0, 0},
     "line 3, column 1: an empty field before this comma"},
    {"CommaAfterBlankLine", "2,1,1,\n\n,5,6", false, true, {2, 1, 1}, {0, 0},
     "line 3, column 1: an empty field before this comma"},
    {"Fraction", "3,1,1\n9,1.5,2", false, true, {3, 1, 1}, {9, 0, 0},
     "line 2, column 3: \"1.5\" is not a whole number"},
    {"Exponent", "3,1,1\r\n9\r\n  1e3  ,2", false, true, {3, 1, 1}, {9, 0, 0},
     "line 3, column 3: \"1e3\" is not a whole number"},
    {"InnerBlank", "2,1,1\n1 2,3", false, true, {2, 1, 1}, {0, 0},
     "line 2, column 1: \"1 2\" is not a whole number"},
    {"LoneSign", "2,1,1\n4,-", false, true, {2, 1, 1}, {4, 0},
     "line 2, column 3: \"-\" is not a whole number"},
    {"SignThenBlank", "2,1,1\n+ 4,5", false, true, {2, 1, 1}, {0, 0},
     "line 2, column 1: \"+ 4\" is not a whole number"},
    {"LongTextIsShortened", "1,1,1\nabcdefghijklmnopqrstuvwxyz", false, true, {1, 1, 1}, {0},
     "line 2, column 1: \"abcdefghijklmnopqrst...\" is not a whole number"},
    {"UnprintableBytesAreMasked", "1,1,1\n\x7F\xC3\xA9", false, true, {1, 1, 1}, {0},
     "line 2, column 1: \"???\" is not a whole number"},
    {"LastExpectedValueIsJudgedWhole", "1,1,1\n7x,8", false, true, {1, 1, 1}, {0},
     "line 2, column 1: \"7x\" is not a whole number"},
    {"ValueOutOfRange", "2,1,1\n3,-2147483649", false, true, {2, 1, 1}, {3, 0},
     "line 2, column 3: \"-2147483649\" is outside the 32-bit integer range"},
    {"TenDigitsInRange", "2,1,1\n2147483647,0000000000000000012", true, true, {2, 1, 1},
     {255, 12}, ""},
    {"ColumnsSkipTheByteOrderMark", "\xEF\xBB\xBF" "2,x,1", false, false, {0, 0, 0}, {0},
     "line 1, column 3: \"x\" is not a whole number"},
};

class ReadVoxelTextCase : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadVoxelTextCase, GivesTheExpectedOutcomeAndVolume) {
  const ReadCase& c = GetParam();
  const testing::TemporaryFolder folder;
  VoxelVolume volume;
  const LoadResult result = ReadVoxelText(folder.Write("input.txt", c.text), volume);

  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(result.dimensionsRead, c.dimensionsRead);
  EXPECT_EQ(result.Describe(), c.where);
  EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), c.dims);
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), c.cells);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadVoxelTextCase, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadVoxelText, MissingFileLeavesTheVolumeUnchanged) {
  const testing::TemporaryFolder folder;
  VoxelVolume volume;
  ASSERT_EQ(ReadVoxelText(folder.Write("cloud.txt", kExample), volume).ok, true);
  const LoadResult result = ReadVoxelText(folder.Path() / "absent.txt", volume);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.dimensionsRead);
  EXPECT_EQ(result.Describe(), "the file could not be opened: No such file or directory");
  EXPECT_EQ(volume.XDim(), 4);
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), kExampleCells);
}

TEST(ReadVoxelText, DirectoryIsAFailedRead) {
  const testing::TemporaryFolder folder;
  VoxelVolume volume;
  const LoadResult result = ReadVoxelText(folder.Path(), volume);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.dimensionsRead);
  EXPECT_EQ(volume.XDim(), 0);
  EXPECT_FALSE(result.reason.empty());
}

TEST(ReadVoxelText, SizesAreStoredOnlyOnceAllThreeAreRead) {
  const testing::TemporaryFolder folder;
  VoxelVolume volume;
  volume.SetDims(7, 8, 9);
  EXPECT_FALSE(ReadVoxelText(folder.Write("short.txt", "4,3"), volume).dimensionsRead);
  EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), (Dims{7, 8, 9}));
}

TEST(ReadVoxelText, GridTooLargeKeepsTheSizesAndThePreviousGrid) {
  const testing::TemporaryFolder folder;
  VoxelVolume volume(100);
  const LoadResult result = ReadVoxelText(folder.Write("big.txt", "10,10,2\n1"), volume);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.dimensionsRead);
  EXPECT_EQ(result.Describe(), "a grid of 10 x 10 x 2 cells cannot be held in memory");
  EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), (Dims{10, 10, 2}));
  EXPECT_EQ(volume.VoxelData().size(), 1u);
}

TEST(ReadVoxelText, MistypedHugeSizesFailWithoutTouchingTheirMemory) {
  const testing::TemporaryFolder folder;
  VoxelVolume volume;
  const LoadResult result = ReadVoxelText(folder.Write("typo.txt", "40000,40000,10\n1\n"), volume);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.dimensionsRead);
  EXPECT_EQ(volume.XDim(), 40000);
}

// A text of several read buffers, with blanks and line-end forms that vary field by field, so
// that fields, blanks and CRLF pairs straddle buffer boundaries.
TEST(ReadVoxelText, FieldsStraddlingReadBuffersAreReadWhole) {
  constexpr std::int32_t kX = 100, kY = 100, kZ = 150;
  std::mt19937 random(7);
  const char* separators[] = {",", "\n", "\r\n", " ,\t", "\r", ",\r\n\n", "\t\n"};
  std::string text = std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kZ);
  Cells expected;
  for (std::int32_t i = 0; i < kX * kY * kZ; ++i) {
    const int value = static_cast<int>(random() % 400) - 70;
    text += separators[random() % std::size(separators)];
    text += std::to_string(value);
    expected.push_back(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
  }
  ASSERT_GT(text.size(), std::size_t{3} << 20);

  const testing::TemporaryFolder folder;
  VoxelVolume volume;
  const LoadResult result = ReadVoxelText(folder.Write("large.txt", text), volume);
  ASSERT_TRUE(result.ok) << result.Describe();
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), expected);

  // The same text with its very last value spoilt: the failure is placed on the last line.
  text += "x";
  const std::size_t lines = 1 + std::count(text.begin(), text.end(), '\n') +
                            std::count(text.begin(), text.end(), '\r') -
                            [&] {
                              std::size_t pairs = 0;
                              for (std::size_t i = 1; i < text.size(); ++i)
                                pairs += text[i - 1] == '\r' && text[i] == '\n';
                              return pairs;
                            }();
  const LoadResult spoilt = ReadVoxelText(folder.Write("spoilt.txt", text), volume);
  EXPECT_FALSE(spoilt.ok);
  EXPECT_EQ(spoilt.line, lines);
  EXPECT_EQ(volume.VoxelData().back(), 0);
  EXPECT_EQ(volume.VoxelData()[volume.VoxelData().size() - 2], expected[expected.size() - 2]);
}

}  // namespace
}  // namespace voxloom

namespace voxloom {
namespace {

// Bytes this process has read through read(2) and its kin so far (Linux's per-process count).
std::uint64_t BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

TEST(ReadVoxelText, WhatFollowsTheLastValueIsNotEvenReadFromDisk) {
  const testing::TemporaryFolder folder;
  const auto path = folder.Write("tail.txt", "1,1,1\n7\n" + std::string(64 << 20, 'x'));
  if (BytesReadByThisProcess() == 0) GTEST_SKIP() << "no per-process read count here";
  VoxelVolume volume;
  const std::uint64_t before = BytesReadByThisProcess();
  ASSERT_TRUE(ReadVoxelText(path, volume).ok);
  EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t{4} << 20);
  EXPECT_EQ(volume.GetCell(0, 0, 0), std::optional<std::uint8_t>(7));
}

}  // namespace
}  // namespace voxloom
