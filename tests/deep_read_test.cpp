// Reads into cells of 16 and 32 bits and through a range of real values: what each text gives,
// cell for cell, or where and why it fails; then the df3 bytes those cells make.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"
#include "tests/support/example_volume.h"
#include "tests/support/read_cases.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using Values = std::vector<std::uint32_t>;

// Widens the cells to 32 bits whatever the volume's depth, so one expected list type serves all
// three depths. A volume without cells gives an empty list.
Values CellValues(const Volume& volume) {
  Values values;
  for (std::size_t i = 0; i < volume.CellCount(); ++i) values.push_back(volume.CellValue(i));
  return values;
}

// One text to read and its outcome. Real values map linearly from the range onto the whole span of
// the depth and round to the nearest, halves upwards: 0.75 in 0..1.5 at 8 bits is 127.5 and
// becomes 128, and 10 in -40..60 at 16 bits is 32767.5 and becomes 32768.
struct DeepCase {
  const char* name;
  std::string text;
  CellDepth depth;
  // With a range, fractions and exponents are accepted for the cells, while the sizes on the first
  // line must still be whole numbers.
  std::optional<ValueRange> range;  // a read of real values through it, else of whole numbers
  // After a failure among the values, the cells before it keep what was read and the others are 0,
  // as in {7, 0}. A failure in the sizes or the range leaves no cells at all.
  Values cells;                     // what the volume holds afterwards
  // Counts the values that were moved to an end of the span. Of -5, 65535, 65536 and 2147483647 at
  // 16 bits, three are; 65535 fits as it is.
  std::uint64_t clamped;
  std::string where;  // LoadResult::Describe(), empty when ok
};

// Shows the name alone, since a row's text can run to more than a thousand bytes.
void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const DeepCase kDeepCases[] = {
    {"ExampleAt16Bits", test::kExampleText, CellDepth::k16, std::nullopt,
     Values(test::kExampleCells.begin(), test::kExampleCells.end()), 0, ""},
    {"WholeNumbersClampTo16Bits", "4,1,1\n-5,65535,65536,2147483647", CellDepth::k16,
     std::nullopt, {0, 65535, 65535, 65535}, 3, ""},
    {"WholeNumbersClampTo32Bits", "4,1,1\n-2147483648,65536,2147483647,0007", CellDepth::k32,
     std::nullopt, {0, 65536, 2147483647, 7}, 1, ""},
    {"WholeNumbersUpToTheTopOf32Bits",
     "7,1,1\n4294967295,2147483648,-1,0004294967295,+4294967295,-2147483648,0", CellDepth::k32,
     std::nullopt, {4294967295u, 2147483648u, 0, 4294967295u, 4294967295u, 0, 0}, 2, ""},
    {"AboveTheTopOf32BitsIsRefused", "2,1,1\n7,4294967296", CellDepth::k32, std::nullopt, {7, 0},
     0, "line 2, column 3: \"4294967296\" is outside the 32-bit integer range"},
    {"BelowTheSigned32BitRangeIsRefusedAt32Bits", "2,1,1\n7,-2147483649", CellDepth::k32,
     std::nullopt, {7, 0}, 0,
     "line 2, column 3: \"-2147483649\" is outside the 32-bit integer range"},
    {"SixteenBitsKeepTheSigned32BitRange", "2,1,1\n7,2147483648", CellDepth::k16, std::nullopt,
     {7, 0}, 0, "line 2, column 3: \"2147483648\" is outside the 32-bit integer range"},
    {"SizesKeepTheSigned32BitRangeAt32Bits", "2147483648,1,1\n0", CellDepth::k32, std::nullopt,
     {}, 0, "line 1, column 1: \"2147483648\" is outside the 32-bit integer range"},
    {"WholeNumbersClampTo8Bits", "6,1,1\n255,256,-1,9999,0300,+7", CellDepth::k8, std::nullopt,
     {255, 255, 0, 255, 255, 7}, 4, ""},
    {"WholeNumbersRefuseFractionsWithoutARange", "2,1,1\n1,0.5", CellDepth::k16, std::nullopt,
     {1, 0}, 0, "line 2, column 3: \"0.5\" is not a whole number"},
    {"RangeMapsAndClampsAtBothEnds", "5,1,1\n-0.1,0,0.75,1.5,7", CellDepth::k8,
     ValueRange{0, 1.5}, {0, 0, 128, 255, 255}, 2, ""},
    {"RangeAt16Bits", "4,1,1\n-40,10,60,-41", CellDepth::k16, ValueRange{-40, 60},
     {0, 32768, 65535, 0}, 1, ""},
    {"RangeAt32Bits", "3,1,1\n0,0.5,1", CellDepth::k32, ValueRange{0, 1},
     {0, 2147483648u, 4294967295u}, 0, ""},
    {"ExactHalfAt16Bits", "1,1,1\n129.73", CellDepth::k16, ValueRange{-3, 899.564}, {9638}, 0, ""},
    {"RangeTooWideToMap", "1,1,1\n0", CellDepth::k16, ValueRange{-1e308, 1e308}, {}, 0,
     "the range's ends are further apart than the largest real number"},
    {"EveryRealForm", "6,1,1\n.5 , 5.,+1e0,\t-1.5e-3\r\n2E+0,0", CellDepth::k8, ValueRange{0, 5},
     {26, 255, 51, 0, 102, 0}, 1, ""},
    {"SurplusIsNeverJudged", "1,1,1\n0.5,nan,,x", CellDepth::k8, ValueRange{0, 1}, {128}, 0, ""},
    {"SizesStayWholeNumbers", "2.0,1,1\n1,2", CellDepth::k16, ValueRange{0, 1}, {}, 0,
     "line 1, column 1: \"2.0\" is not a whole number"},
    {"NaN", "2,1,1\n1,nan", CellDepth::k16, ValueRange{0, 1}, {65535, 0}, 0,
     "line 2, column 3: \"nan\" is not a real number"},
    {"Infinity", "2,1,1\n-inf,1", CellDepth::k16, ValueRange{0, 1}, {0, 0}, 0,
     "line 2, column 1: \"-inf\" is not a real number"},
    {"HexFloat", "2,1,1\n0x1p3,1", CellDepth::k16, ValueRange{0, 1}, {0, 0}, 0,
     "line 2, column 1: \"0x1p3\" is not a real number"},
    {"ExponentWithoutDigits", "2,1,1\n1,\n  2e  ,1", CellDepth::k16, ValueRange{0, 1}, {65535, 0},
     0, "line 3, column 3: \"2e\" is not a real number"},
    {"TwoPoints", "2,1,1\n1.2.3,1", CellDepth::k16, ValueRange{0, 1}, {0, 0}, 0,
     "line 2, column 1: \"1.2.3\" is not a real number"},
    {"InnerBlank", "2,1,1\n1 .5,1", CellDepth::k16, ValueRange{0, 1}, {0, 0}, 0,
     "line 2, column 1: \"1 .5\" is not a real number"},
    {"TooLarge", "2,1,1\n0,1e999", CellDepth::k16, ValueRange{0, 1}, {0, 0}, 0,
     "line 2, column 3: \"1e999\" is too large for a real number"},
    {"LongestRealField", "1,1,1\n0." + std::string(998, '5'), CellDepth::k16, ValueRange{0, 1},
     {36408}, 0, ""},
    {"RealFieldTooLong", "2,1,1\n1,0." + std::string(999, '5'), CellDepth::k16, ValueRange{0, 1},
     {65535, 0}, 0,
     "line 2, column 3: \"0.555555555555555555...\" is longer than the 1000 bytes a real number "
     "may take"},
    {"EmptyField", "2,1,1\n0.5,,1", CellDepth::k16, ValueRange{0, 1}, {32768, 0}, 0,
     "line 2, column 5: an empty field before this comma"},
    {"TooFewValues", "3,1,1\n0.5,1", CellDepth::k32, ValueRange{0, 1}, {2147483648u, 4294967295u, 0},
     0, "line 2, column 6: the file ends after 2 of 3 values"},
};
// clang-format on

class DeepRead : public ::testing::TestWithParam<DeepCase> {};

// Reads every row once on one thread and once split up, and expects the same cells, count and
// message both times, so the place of an error must not depend on how the text was divided.
TEST_P(DeepRead, GivesTheCellsOrSaysWhereAndWhy) {
  const DeepCase& c = GetParam();
  const test::TemporaryFolder folder;
  const auto path = folder.Write("in.txt", c.text);
  for (const auto& settings :
       {ParallelReadSettings::OneThread(), ParallelReadSettings::Split(3, 4)}) {
    // A new volume for each setting, so that cells left by the first read cannot make the second
    // look right.
    Volume volume(c.depth);
    const LoadResult load = c.range ? ReadVoxelText(path, volume, *c.range, settings)
                                    : ReadVoxelText(path, volume, settings);
    EXPECT_EQ(load.ok(), c.where.empty());
    EXPECT_EQ(load.Describe(), c.where);
    EXPECT_EQ(CellValues(volume), c.cells);
    // The count is compared only after a successful read; the failing rows hold a 0 that says
    // nothing about it.
    if (load.ok()) {
      EXPECT_EQ(load.clampedCells, c.clamped);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepRead, ::testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the shared read cases through both volume types. VoxelVolume supplies the expected result,
// so an intended change in how 8-bit text is read has to reach both.
TEST(DeepRead, TakesTheSameCellsAsTheWindowAtEightBits) {
  const test::TemporaryFolder folder;
  for (const auto& c : test::kReadCases) {
    const auto path = folder.Write("in.txt", c.text);
    VoxelVolume window;
    Volume deep(CellDepth::k8);
    const LoadResult expected = ReadVoxelText(path, window);
    const LoadResult result = ReadVoxelText(path, deep);
    EXPECT_EQ(result.Describe(), expected.Describe()) << c.name;
    // After a failure just the messages have to agree; what the two volumes then hold is not
    // compared.
    if (!expected.ok()) continue;
    const auto cells = window.VoxelData();
    EXPECT_EQ(CellValues(deep), Values(cells.begin(), cells.end())) << c.name;
  }
}

// The text is 11 + 200000 * 12 = 2400011 bytes long and so passes two megabyte boundaries. If a
// field were cut in two there, its parts would be refused or would shift the alternating values
// that follow.
TEST(DeepRead, KeepsARealFieldThatStraddlesTwoReadBuffers) {
  const test::TemporaryFolder folder;
  // Fields of 12 bytes from offset 8 on: some field crosses every megabyte boundary.
  const std::size_t count = 200000;
  std::string text = "200000,1,1\n";
  for (std::size_t i = 0; i < count; ++i) text += i % 2 == 0 ? "0.000000500," : "1.000000000,";
  Volume volume(CellDepth::k16);
  const LoadResult mapped = ReadVoxelText(folder.Write("in.txt", text), volume, {0, 1},
                                          ParallelReadSettings::OneThread());
  ASSERT_TRUE(mapped.ok()) << mapped.Describe();
  for (std::size_t i = 0; i < count; ++i) {
    // 0.0000005 * 65535 is about 0.03 and rounds to 0, while 1 gives 65535. ASSERT stops at the
    // first wrong cell, where EXPECT could report up to 200000 of them.
    ASSERT_EQ(volume.CellValue(i), i % 2 == 0 ? 0u : 65535u) << i;
  }
}

TEST(DeepRead, RefusesATooLongRealFieldAlsoWhenItStraddlesTwoReadBuffers) {
  const test::TemporaryFolder folder;
  // Blank lines up to 500 bytes before the first megabyte ends, then a field of 1001 bytes.
  const std::size_t blankLines = (std::size_t{1} << 20) - 500 - 8;
  // The sizes take 6 bytes and "1," takes 2, which is the 8 subtracted above. The long field
  // therefore starts exactly 500 bytes before the boundary and ends 501 bytes after it.
  const std::string text = "2,1,1\n" + std::string(blankLines, '\n') + "1,0." +
                           std::string(999, '5') + ",1";
  for (const auto& settings :
       {ParallelReadSettings::OneThread(), ParallelReadSettings::Split(4096, 3)}) {
    Volume volume(CellDepth::k16);
    const LoadResult mapped =
        ReadVoxelText(folder.Write("in.txt", text), volume, ValueRange{0, 1}, settings);
    EXPECT_EQ(mapped.Describe(),
              "line " + std::to_string(blankLines + 2) +
                  ", column 3: \"0.555555555555555555...\" is longer than the 1000 bytes a real "
                  "number may take");
  }
}

// The second text has two cells, so its surplus 999 and -999 must not widen the range. In the
// third all values are equal, which gives a range whose ends coincide and is still a success.
TEST(FindValueRange, GivesTheSmallestAndLargestValueOfTheCellsOnly) {
  const test::TemporaryFolder folder;
  const struct {
    std::string text;
    ValueRange range;
  } cases[] = {
      {"3,1,1\n-2.5,7,1e1", {-2.5, 10}},
      {"2,1,1\n1,2,999,-999", {1, 2}},
      {"2,2,1\n4,4\n4,4.0", {4, 4}},
  };
  for (const auto& c : cases) {
    for (const auto& settings :
         {ParallelReadSettings::OneThread(), ParallelReadSettings::Split(2, 3)}) {
      const LoadResult found = FindValueRange(folder.Write("in.txt", c.text), settings);
      // foundRange is read through a pointer-like access below, so the test must stop here when it
      // is empty.
      ASSERT_TRUE(found.ok() && found.foundRange) << c.text << ": " << found.Describe();
      EXPECT_EQ(found.foundRange->min, c.range.min) << c.text;
      EXPECT_EQ(found.foundRange->max, c.range.max) << c.text;
    }
  }
  const LoadResult broken = FindValueRange(folder.Write("in.txt", "2,1,1\n1,nan"));
  EXPECT_FALSE(broken.ok());
  EXPECT_EQ(broken.Describe(), "line 2, column 3: \"nan\" is not a real number");
}

// With 100 as the limit, 24 cells are accepted and 200 are refused. 65536 cubed is 2^48, which a
// 32-bit product would turn into 0, so this size also tests the multiplication.
TEST(Volume, RefusesSizesItCannotHoldAndStaysAsItWas) {
  Volume volume(CellDepth::k32, 100);
  ASSERT_TRUE(volume.Resize(4, 3, 2));
  EXPECT_FALSE(volume.Resize(0, 3, 2));
  EXPECT_FALSE(volume.Resize(10, 10, 2));
  EXPECT_FALSE(volume.Resize(65536, 65536, 65536));
  // The three refused calls must leave the sizes and cells of the first one in place.
  EXPECT_EQ(volume.CellCount(), 24u);
  EXPECT_EQ(volume.XSize(), 4);
  EXPECT_EQ(volume.Cells<std::uint32_t>().size(), 24u);
  // Asking for cells of a type that does not match the depth gives an empty span, not the same
  // memory seen differently.
  EXPECT_TRUE(volume.Cells<std::uint16_t>().empty());
}

// The example's cells at 16 and 32 bits: the same header, then each value big-endian.
TEST(DeepDf3Writer, WritesTwoOrFourBytesACellMostSignificantFirst) {
  const test::TemporaryFolder folder;
  const auto text = folder.Write("in.txt", test::kExampleText);
  for (const CellDepth depth : {CellDepth::k8, CellDepth::k16, CellDepth::k32}) {
    Volume volume(depth);
    ASSERT_TRUE(ReadVoxelText(text, volume).ok());
    const auto out = folder.Path() / "out.df3";
    ASSERT_TRUE(WriteDf3(out, volume).ok());
    std::vector<std::uint8_t> expected = {0, 4, 0, 3, 0, 2};
    for (const std::uint8_t cell : test::kExampleCells) {
      // The example's values fit in one byte, so the bytes above it are zeros: a cell of 9 becomes
      // 0, 9 at 16 bits and 0, 0, 0, 9 at 32. At 8 bits nothing is inserted.
      expected.insert(expected.end(), BytesPerCell(depth) - 1, 0);
      expected.push_back(cell);
    }
    EXPECT_EQ(test::ReadBytes(out), expected) << static_cast<int>(depth);
  }
  Volume wide(CellDepth::k32);
  ASSERT_TRUE(wide.Resize(1, 1, 2));
  // Four different bytes in one cell show their order in the file, which the small values of the
  // example cannot do beyond the last byte.
  wide.MutableCells<std::uint32_t>()[0] = 0x01020304;
  wide.MutableCells<std::uint32_t>()[1] = 0xFFFEFDFC;
  ASSERT_TRUE(WriteDf3(folder.Path() / "wide.df3", wide).ok());
  EXPECT_EQ(test::ReadBytes(folder.Path() / "wide.df3"),
            (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 2, 1, 2, 3, 4, 0xFF, 0xFE, 0xFD, 0xFC}));
}

// A volume can be 65536 cells wide, but a df3 header has two bytes for each size and ends at
// 65535.
TEST(DeepDf3Writer, RefusesASizeAbove65535AndLeavesTheTargetAlone) {
  const test::TemporaryFolder folder;
  const auto out = folder.Write("out.df3", "old");
  Volume volume(CellDepth::k16);
  ASSERT_TRUE(volume.Resize(65536, 1, 1));
  const SaveResult saved = WriteDf3(out, volume);
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.failure, SaveFailure::kSizeOutOfRange);
  // The old content shows that the sizes are checked before the target is replaced.
  EXPECT_EQ(test::ReadText(out), "old");
  // Writing to /dev/full would fail for lack of space, so getting the size failure here means that
  // the size is judged first.
  EXPECT_EQ(WriteDf3("/dev/full", volume).failure, SaveFailure::kSizeOutOfRange);
  Volume small(CellDepth::k16);
  ASSERT_TRUE(small.Resize(2, 1, 1));
  // Sizes of 2 x 1 x 1 fit the header, which leaves the missing folder as the reason for the
  // failure.
  EXPECT_EQ(WriteDf3(std::filesystem::path("/nonexistent/folder/out.df3"), small).failure,
            SaveFailure::kFolderMissing);
}

}  // namespace
}  // namespace voxloom
