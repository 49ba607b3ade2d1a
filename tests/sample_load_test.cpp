// The one mapping of samples onto cells (LoadSamples, FindSampleRange) over every sample type,
// and the raw reader that gives such samples from a file.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/sources/load_samples.h"
#include "core/sources/raw_source.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using Values = std::vector<std::uint32_t>;

// Samples held in memory, one z slice after another, in the machine's byte order.
class MemorySource final : public SampleSource {
 public:
  // The bytes must cover all slices of the given sizes and type, since ReadSlice copies without a
  // bounds check.
  MemorySource(std::array<std::int32_t, 3> sizes, SampleType type, std::vector<std::byte> bytes)
      : sizes_(sizes), type_(type), bytes_(std::move(bytes)) {}

  std::array<std::int32_t, 3> Sizes() const noexcept override { return sizes_; }
  SampleType Type() const noexcept override { return type_; }
  // The offset comes from the length of the caller's buffer, so the buffer must be exactly one
  // slice long: for 4 x 1 x 2 samples of u16 it is 8 bytes, and slice 1 starts at byte 8. Slices
  // can be read in any order, as no position is kept between calls.
  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) override {
    ++reads;
    // The reason names slice 1 whatever z is, so a test that sets failAt to another slice would
    // get a misleading text.
    if (z == failAt) {
      failure.failure = LoadFailure::kCannotRead;
      failure.reason = "slice 1: gone";
      return false;
    }
    std::memcpy(slice.data(), bytes_.data() + static_cast<std::size_t>(z) * slice.size(),
                slice.size());
    return true;
  }

  // Counts failed reads as well, because it is raised before the failure check.
  int reads = 0;
  // The slice whose read fails; -1 matches no slice.
  std::int32_t failAt = -1;

 private:
  std::array<std::int32_t, 3> sizes_;
  SampleType type_;
  std::vector<std::byte> bytes_;
};

// Naming Sample explicitly at the call lets a braced list of plain numbers take the width and
// signedness of the sample type under test. The copy keeps the machine's byte order, which is what
// MemorySource hands out.
template <class Sample>
std::vector<std::byte> BytesOf(const std::vector<Sample>& samples) {
  std::vector<std::byte> bytes(samples.size() * sizeof(Sample));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

struct SampleCase {
  const char* name;
  SampleType type;
  std::vector<std::byte> samples;  // 4 x 1 x 2 of them
  CellDepth depth;
  // Without a range a sample keeps its value and is only clamped to what the depth holds; with one
  // it is scaled so that the range fills the depth.
  std::optional<ValueRange> range;
  Values cells;
  // Counts the samples that lay outside the range or depth, not those that landed on an end cell:
  // a sample equal to the range's minimum gives 0 and is not counted.
  std::uint64_t clamped;
};

void PrintTo(const SampleCase& c, std::ostream* out) { *out << c.name; }

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Serves two tests: the load with its depth and range, and FindsTheRangeOfEveryType, which uses
// the type and samples alone. Each entry must hold exactly 8 samples, as both tests assume 4 x 1 x
// 2.
std::vector<SampleCase> SampleCases() {
  // In U8ThroughARange, 15 gives (15 - 10) * 255 / 20 = 63.75, rounded to 64, and 20 gives 127.5,
  // rounded up to 128. The samples 0, 5 and 40 are outside 10 to 30, hence 3 clamped, while 10 and
  // 30 themselves are not. U8WidenedTo16 shows that a wider depth alone scales nothing: 255 stays
  // 255.
  return {
      {"U8AsItIs", SampleType::kU8, BytesOf<std::uint8_t>({0, 1, 127, 255, 9, 8, 7, 6}),
       CellDepth::k8, std::nullopt, {0, 1, 127, 255, 9, 8, 7, 6}, 0},
      {"U8WidenedTo16", SampleType::kU8, BytesOf<std::uint8_t>({0, 1, 127, 255, 9, 8, 7, 6}),
       CellDepth::k16, std::nullopt, {0, 1, 127, 255, 9, 8, 7, 6}, 0},
      {"U8ThroughARange", SampleType::kU8, BytesOf<std::uint8_t>({0, 10, 20, 30, 5, 15, 25, 40}),
       CellDepth::k8, ValueRange{10, 30}, {0, 0, 128, 255, 0, 64, 191, 255}, 3},
      {"U16AsItIs", SampleType::kU16,
       BytesOf<std::uint16_t>({0, 1, 256, 65535, 4660, 2, 3, 4}), CellDepth::k16, std::nullopt,
       {0, 1, 256, 65535, 4660, 2, 3, 4}, 0},
      {"U16ClampedTo8", SampleType::kU16,
       BytesOf<std::uint16_t>({0, 255, 256, 65535, 4, 3, 2, 1}), CellDepth::k8, std::nullopt,
       {0, 255, 255, 255, 4, 3, 2, 1}, 2},
      {"I16NegativesClamped", SampleType::kI16,
       BytesOf<std::int16_t>({-32768, -1, 0, 32767, 1, 2, 3, 4}), CellDepth::k16, std::nullopt,
       {0, 0, 0, 32767, 1, 2, 3, 4}, 2},
      {"I16ThroughARange", SampleType::kI16,
       BytesOf<std::int16_t>({-100, 0, 100, 50, -50, 0, 0, 0}), CellDepth::k8,
       ValueRange{-100, 100}, {0, 128, 255, 191, 64, 128, 128, 128}, 0},
      {"U32ClampedTo16", SampleType::kU32,
       BytesOf<std::uint32_t>({0, 65535, 65536, 4294967295u, 1, 1, 1, 1}), CellDepth::k16,
       std::nullopt, {0, 65535, 65535, 65535, 1, 1, 1, 1}, 2},
      {"U32AsItIs", SampleType::kU32,
       BytesOf<std::uint32_t>({0, 65536, 4294967295u, 7, 1, 1, 1, 1}), CellDepth::k32,
       std::nullopt, {0, 65536, 4294967295u, 7, 1, 1, 1, 1}, 0},
      {"I32ClampedTo32", SampleType::kI32,
       BytesOf<std::int32_t>({-2147483647 - 1, -1, 2147483647, 5, 0, 0, 0, 0}), CellDepth::k32,
       std::nullopt, {0, 0, 2147483647, 5, 0, 0, 0, 0}, 2},
      {"I32ClampedTo8", SampleType::kI32,
       BytesOf<std::int32_t>({-5, 300, 255, 5, 0, 0, 0, 0}), CellDepth::k8, std::nullopt,
       {0, 255, 255, 5, 0, 0, 0, 0}, 2},
      {"F32ThroughARange", SampleType::kF32,
       BytesOf<float>({-0.5f, 0.0f, 0.75f, 1.5f, 7.0f, 0.25f, 0.5f, 1.0f}), CellDepth::k8,
       ValueRange{0, 1.5}, {0, 0, 128, 255, 255, 43, 85, 170}, 2},
      {"F64ThroughARangeAt16", SampleType::kF64,
       BytesOf<double>({-40, 10, 60, -41, 0, 0, 0, 0}), CellDepth::k16, ValueRange{-40, 60},
       {0, 32768, 65535, 0, 26214, 26214, 26214, 26214}, 1},
      {"F64ThroughARangeAt32", SampleType::kF64, BytesOf<double>({0, 0.5, 1, 1, 1, 1, 1, 1}),
       CellDepth::k32, ValueRange{0, 1},
       {0, 2147483648u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u,
        4294967295u},
       0},
  };
}

class SampleLoadTest : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleLoadTest, GivesTheCellsAndCountsTheClamped) {
  const SampleCase& c = GetParam();
  MemorySource source({4, 1, 2}, c.type, c.samples);
  // The volume brings only its depth; LoadSamples gives it its sizes from the source.
  Volume volume(c.depth);
  const LoadResult loaded = LoadSamples(source, volume, c.range);
  ASSERT_TRUE(loaded.ok()) << loaded.reason;
  EXPECT_TRUE(loaded.dimensionsRead);
  EXPECT_EQ(volume.Sizes(), (std::array<std::int32_t, 3>{4, 1, 2}));
  Values cells;
  for (std::size_t i = 0; i < volume.CellCount(); ++i) cells.push_back(volume.CellValue(i));
  EXPECT_EQ(cells, c.cells);
  EXPECT_EQ(loaded.clampedCells, c.clamped);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryType, SampleLoadTest, testing::ValuesIn(SampleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleLoad, RealSamplesWithoutARangeAreRefusedBeforeASliceIsRead) {
  for (const SampleType type : {SampleType::kF32, SampleType::kF64}) {
    // Eight bytes are enough for one sample of either type.
    MemorySource source({1, 1, 1}, type, std::vector<std::byte>(8));
    Volume volume(CellDepth::k16);
    const LoadResult loaded = LoadSamples(source, volume);
    EXPECT_EQ(loaded.failure, LoadFailure::kNeedsRange);
    EXPECT_EQ(loaded.look, FieldLook::kRealNumber);
    EXPECT_EQ(loaded.reason, std::string("the samples are ") + SampleTypeName(type) +
                                 " real values");
    // The refusal rests on the type alone: no slice is read and the volume is left without cells.
    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(volume.CellCount(), 0u);
  }
}

TEST(SampleLoad, ANonFiniteSampleFailsNamingItsCell) {
  const struct {
    double value;
    const char* shown;
  } cases[] = {{kNan, "nan"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}};
  for (const auto& c : cases) {
    std::vector<double> samples(3 * 2 * 2, 0.5);
    // Cells run x fastest, then y, then z, so with sizes 3 x 2 x 2 the index is x + 3y + 6z, here
    // 10. Three different strides make a mixed-up axis show in the reason.
    samples[1 + 3 * 1 + 6 * 1] = c.value;  // cell (1, 1, 1)
    MemorySource source({3, 2, 2}, SampleType::kF64, BytesOf(samples));
    Volume volume;
    const LoadResult loaded = LoadSamples(source, volume, ValueRange{0, 1});
    EXPECT_EQ(loaded.failure, LoadFailure::kBadField);
    EXPECT_EQ(loaded.reason, std::string("cell (1, 1, 1) is ") + c.shown + ", not a finite number");
    MemorySource again({3, 2, 2}, SampleType::kF64, BytesOf(samples));
    // The search for a range must refuse the same sample with the same words, and must not offer a
    // range drawn from the finite samples around it.
    const LoadResult found = FindSampleRange(again);
    EXPECT_EQ(found.failure, LoadFailure::kBadField);
    EXPECT_EQ(found.reason, loaded.reason);
    EXPECT_FALSE(found.foundRange);
  }
}

TEST(SampleLoad, AFailedSliceEndsTheLoadWithItsReason) {
  MemorySource source({2, 1, 3}, SampleType::kU8, BytesOf<std::uint8_t>({1, 2, 3, 4, 5, 6}));
  // Slice 0 succeeds first, so the test can tell what a partial load leaves behind.
  source.failAt = 1;
  Volume volume;
  std::vector<std::uint64_t> told;
  const LoadResult loaded =
      LoadSamples(source, volume, std::nullopt, [&](std::uint64_t bytes) { told.push_back(bytes); });
  EXPECT_EQ(loaded.failure, LoadFailure::kCannotRead);
  EXPECT_EQ(loaded.reason, "slice 1: gone");
  EXPECT_TRUE(loaded.dimensionsRead);
  EXPECT_EQ(volume.CellValue(1), 2u);  // the slice before is kept
  // One report of 2 bytes, for slice 0; the failed slice adds none.
  EXPECT_EQ(told, (std::vector<std::uint64_t>{2}));
}

TEST(SampleLoad, AnUnmappableRangeIsRefused) {
  // The one sample is 0, well inside the range, so the refusal can only come from the range: max -
  // min overflows to infinity.
  MemorySource source({1, 1, 1}, SampleType::kF64, std::vector<std::byte>(8));
  Volume volume;
  EXPECT_EQ(LoadSamples(source, volume, ValueRange{-1e308, 1e308}).failure,
            LoadFailure::kBadRange);
}

TEST(SampleLoad, FindsTheRangeOfEveryType) {
  for (const SampleCase& c : SampleCases()) {
    MemorySource source({4, 1, 2}, c.type, c.samples);
    std::uint64_t last = 0;
    const LoadResult found = FindSampleRange(source, [&](std::uint64_t bytes) { last = bytes; });
    ASSERT_TRUE(found.ok()) << c.name;
    ASSERT_TRUE(found.foundRange) << c.name;
    // Progress is a running total of bytes, so the last report equals the size of all samples.
    EXPECT_EQ(last, c.samples.size()) << c.name;
    // The range found is that of the samples as doubles.
    double least = INFINITY;
    double most = -INFINITY;
    // The argument is passed for its type only. Each sample is copied out with memcpy because the
    // byte vector holds no objects of that type to read through a pointer.
    const auto each = [&](auto sample) {
      using Sample = decltype(sample);
      for (std::size_t i = 0; i < 8; ++i) {
        Sample value;
        std::memcpy(&value, c.samples.data() + i * sizeof(Sample), sizeof(Sample));
        least = std::min(least, static_cast<double>(value));
        most = std::max(most, static_cast<double>(value));
      }
    };
    // A sample type without a case here would leave least and most at their infinities, and the
    // comparisons below would fail.
    switch (c.type) {
      case SampleType::kU8: each(std::uint8_t{}); break;
      case SampleType::kU16: each(std::uint16_t{}); break;
      case SampleType::kI16: each(std::int16_t{}); break;
      case SampleType::kU32: each(std::uint32_t{}); break;
      case SampleType::kI32: each(std::int32_t{}); break;
      case SampleType::kF32: each(float{}); break;
      case SampleType::kF64: each(double{}); break;
    }
    EXPECT_EQ(found.foundRange->min, least) << c.name;
    EXPECT_EQ(found.foundRange->max, most) << c.name;
  }
}

TEST(RawSource, ReadsEitherByteOrderAfterTheSkippedBytes) {
  test::TemporaryFolder folder;
  // Two u16 samples of 0x0102 and 0x0304 after a 3-byte header, each order.
  const std::string little = std::string("HDR") + "\x02\x01\x04\x03";
  const std::string big = std::string("HDR") + "\x01\x02\x03\x04";
  for (const auto& [text, order] : {std::pair{little, ByteOrder::kLittle},
                                    std::pair{big, ByteOrder::kBig}}) {
    const auto path = folder.Write("in.raw", text);
    OpenedSource opened = OpenRaw(path, {{2, 1, 1}, SampleType::kU16, order, 3});
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
    // 0x0102 is 258, which 8-bit cells would clamp to 255, hiding the value that was read.
    Volume volume(CellDepth::k16);
    ASSERT_TRUE(LoadSamples(*opened.source, volume).ok());
    EXPECT_EQ(volume.CellValue(0), 0x0102u);
    EXPECT_EQ(volume.CellValue(1), 0x0304u);
  }
}

TEST(RawSource, RefusesAFileOfAnotherLengthWithTheNumbers) {
  test::TemporaryFolder folder;
  const auto path = folder.Write("in.raw", std::string(7, '\0'));
  const OpenedSource opened = OpenRaw(path, {{3, 1, 1}, SampleType::kU16, ByteOrder::kLittle, 0});
  EXPECT_FALSE(opened.source);
  EXPECT_EQ(opened.outcome.failure, LoadFailure::kBadFormat);
  EXPECT_EQ(opened.outcome.reason,
            "3 x 1 x 1 cells of u16 need 6 bytes after 0 skipped; the file has 7");
  // In 64 bits UINT64_MAX + 6 wraps to 5, which is less than the file's 7 bytes, so a plain sum of
  // skipped and needed bytes could make this skip look as if it fits.
  const OpenedSource huge =
      OpenRaw(path, {{3, 1, 1}, SampleType::kU16, ByteOrder::kLittle, UINT64_MAX});
  EXPECT_EQ(huge.outcome.failure, LoadFailure::kBadFormat);
  // The file's length does not match here either, yet the result is kBadSize: the bad size is
  // reported ahead of the length.
  EXPECT_EQ(OpenRaw(path, {{0, 1, 1}, SampleType::kU8, ByteOrder::kLittle, 0}).outcome.failure,
            LoadFailure::kBadSize);
  EXPECT_EQ(OpenRaw(folder.Path() / "missing", {{1, 1, 1}, SampleType::kU8, ByteOrder::kLittle, 0})
                .outcome.failure,
            LoadFailure::kCannotOpen);
}

}  // namespace
}  // namespace voxloom
