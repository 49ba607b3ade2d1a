/*
 * Writes small PNG and TIFF files, opens them as one stack with OpenImageStack and compares each
 * slice, read through the SampleSource it returns, with the pictures that went in. Slices are
 * numbered from 0 across the files in the order given, a TIFF giving one per page, and their rows
 * run from the bottom up while the pictures keep theirs from the top down. A stack that cannot be
 * opened has no source, and its outcome names the first slice at fault. The later tests cut files
 * short, alter single bytes or read on two threads, and expect a reason in place of a crash or
 * printed text.
 */
#include "core/sources/image_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/image_files.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using test::TestPicture;
using Paths = std::vector<std::filesystem::path>;

// Every sample of slice z of source, as numbers, x fastest and y from the bottom; empty with
// the reason in failure when the read fails.
std::vector<double> ReadSamples(SampleSource& source, std::int32_t z, LoadResult& failure) {
  const auto sizes = source.Sizes();
  // Widened before the multiplication, so the product is not computed in 32 bits.
  const std::size_t count = static_cast<std::size_t>(sizes[0]) * sizes[1];
  std::vector<std::byte> bytes(count * SampleBytes(source.Type()));
  if (!source.ReadSlice(z, bytes, failure)) return {};
  std::vector<double> samples;
  for (std::size_t i = 0; i < count; ++i) {
    const std::byte* at = bytes.data() + i * SampleBytes(source.Type());
    // The argument serves only to choose T. Copying the bytes avoids reading them through a
    // pointer of another type, and it takes them in the machine's byte order, so a source must
    // already have swapped big-endian samples. A double holds every value of these types exactly,
    // which lets the tests compare with ==.
    auto as = [at]<class T>(T) {
      T value;
      std::memcpy(&value, at, sizeof value);
      return static_cast<double>(value);
    };
    switch (source.Type()) {
      case SampleType::kU8: samples.push_back(as(std::uint8_t{})); break;
      case SampleType::kU16: samples.push_back(as(std::uint16_t{})); break;
      case SampleType::kI16: samples.push_back(as(std::int16_t{})); break;
      case SampleType::kU32: samples.push_back(as(std::uint32_t{})); break;
      case SampleType::kI32: samples.push_back(as(std::int32_t{})); break;
      case SampleType::kF32: samples.push_back(as(float{})); break;
      case SampleType::kF64: samples.push_back(as(double{})); break;
    }
  }
  return samples;
}

// For reads that must succeed. The test pictures have at least one pixel, so an empty result can
// only mean a failed read, and its reason is printed.
std::vector<double> ReadSamples(SampleSource& source, std::int32_t z) {
  LoadResult failure;
  std::vector<double> samples = ReadSamples(source, z, failure);
  EXPECT_FALSE(samples.empty()) << failure.reason;
  return samples;
}

// What a slice should hold for a grey picture: its rows from the bottom up.
std::vector<double> Upright(const TestPicture& picture) {
  std::vector<double> samples;
  // Counts from height - 1 down to 0; the decrement happens after the comparison, so row 0 is
  // included.
  for (int row = picture.height; row-- > 0;) {
    const auto begin = picture.samples.begin() + static_cast<std::ptrdiff_t>(row) * picture.width;
    samples.insert(samples.end(), begin, begin + picture.width);
  }
  return samples;
}

// A 5 x 4 picture whose every sample differs, scaled to reach near the top of 8 or 16 bits.
TestPicture Gradient(int slice, double scale) {
  // A slice has 20 pixels, so 20 * slice keeps the slices' values apart. Slice 2 ends at 4 + 15 +
  // 40 = 59, which is 177 at scale 3 and 59000 at scale 1000, within 8 and 16 bits.
  return TestPicture::Grey(5, 4, [&](int x, int y) { return (x + 5 * y + 20 * slice) * scale; });
}

OpenedImageStack OpenStack(const Paths& files, std::optional<ImageChannel> channel = {}) {
  // Text printed while opening fails the test. GoogleTest allows one stderr capture at a time, so
  // code that captures for itself or runs on several threads has to call OpenImageStack directly.
  testing::internal::CaptureStderr();
  OpenedImageStack stack = OpenImageStack(files, channel);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  return stack;
}

TEST(ImageStack, GreyPngSlicesComeUprightInTheOrderGiven) {
  for (const int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    const test::TemporaryFolder folder;
    const double scale = depth == 8 ? 3 : 1000;
    Paths files;
    for (int slice = 0; slice < 3; ++slice) {
      files.push_back(folder.Path() / ("s" + std::to_string(slice) + ".png"));
      ASSERT_TRUE(test::WritePng(files.back(), Gradient(slice, scale), depth));
    }
    // Given backwards, the files make the stack backwards.
    std::swap(files[0], files[2]);
    OpenedImageStack stack = OpenStack(files);
    ASSERT_TRUE(stack.opened.outcome.ok()) << stack.opened.outcome.reason;
    SampleSource& source = *stack.opened.source;
    EXPECT_EQ(source.Sizes(), (std::array<std::int32_t, 3>{5, 4, 3}));
    EXPECT_EQ(source.Type(), depth == 8 ? SampleType::kU8 : SampleType::kU16);
    EXPECT_EQ(stack.slicesPerFile, (std::vector<std::int32_t>{1, 1, 1}));
    // Goes forwards, backwards and to a slice already read, since a source must serve slices in
    // any order.
    for (int z : {0, 2, 1, 0}) {
      // After the swap slice 0 comes from the picture made last, hence 2 - z.
      EXPECT_EQ(ReadSamples(source, z), Upright(Gradient(2 - z, scale))) << "slice " << z;
    }
  }
}

struct ChannelCase {
  const char* name;
  int channels;
  // Empty when the caller names no channel, which is enough for grey images but not for colour
  // ones.
  std::optional<ImageChannel> channel;
  // The pixel's samples are 40, 100, 200 and (with alpha) 7, or grey 90 and alpha 7.
  double expected;  // negative: refused with reason
  const char* reason;
};

void PrintTo(const ChannelCase& c, std::ostream* out) { *out << c.name; }

class ImageStackChannels : public testing::TestWithParam<ChannelCase> {};

TEST_P(ImageStackChannels, PickTheChannelAskedFor) {
  const ChannelCase& c = GetParam();
  // A picture takes the first c.channels of these values: three channels leave out the 7, and one
  // channel takes the 90 alone.
  const std::vector<double> pixel = c.channels >= 3 ? std::vector<double>{40, 100, 200, 7}
                                                    : std::vector<double>{90, 7};
  for (const bool tiff : {false, true}) {
    for (const int depth : {8, 16}) {
      SCOPED_TRACE(std::string(tiff ? "TIFF " : "PNG ") + std::to_string(depth));
      // The largest sample becomes 200 * 300 = 60000, which still fits 16 bits.
      const double scale = depth == 8 ? 1 : 300;
      TestPicture picture{2, 1, c.channels, {}};
      for (int x = 0; x < 2; ++x) {
        for (int i = 0; i < c.channels; ++i) picture.samples.push_back(pixel[i] * scale);
      }
      const test::TemporaryFolder folder;
      // The name has no extension, so the format can only be told from the file's content.
      const auto path = folder.Path() / "colour";
      test::TiffLayout layout;
      layout.type = depth == 8 ? SampleType::kU8 : SampleType::kU16;
      ASSERT_TRUE(tiff ? test::WriteTiff(path, {&picture, 1}, layout)
                       : test::WritePng(path, picture, depth));
      OpenedImageStack stack = OpenStack({path}, c.channel);
      if (c.expected < 0) {
        EXPECT_EQ(stack.opened.outcome.failure, LoadFailure::kBadFormat);
        EXPECT_EQ(stack.opened.outcome.reason, c.reason);
        // There is no source to read after a refusal; the next depth or format still gets its
        // turn.
        continue;
      }
      ASSERT_TRUE(stack.opened.outcome.ok()) << stack.opened.outcome.reason;
      // 8.504 + 71.52 + 14.44 = 94.464, so the sample is 94 in 8 bits and, from 28339.2, 28339 in
      // 16 bits. The weights are applied to the scaled samples and rounded once; scaling the
      // rounded 94 would give 28200.
      const double luma = 0.2126 * 40 + 0.7152 * 100 + 0.0722 * 200;
      // The exact comparison works because kLumaOfPixel is the same expression over the same
      // numbers. If only one of the two is edited, the luma case loses its rounding and fails.
      const double want = c.expected == luma ? std::round(luma * scale) : c.expected * scale;
      EXPECT_EQ(ReadSamples(*stack.opened.source, 0), (std::vector<double>{want, want}));
    }
  }
}

constexpr double kLumaOfPixel = 0.2126 * 40 + 0.7152 * 100 + 0.0722 * 200;

// A grey image answers a request for red or luma with its grey value, unweighted. Grey with alpha
// counts as grey, so it needs no channel named, but alpha can be asked for. Only an image that has
// no alpha refuses that request.
INSTANTIATE_TEST_SUITE_P(
    , ImageStackChannels,
    testing::Values(
        ChannelCase{"RgbRed", 3, ImageChannel::kRed, 40, ""},
        ChannelCase{"RgbGreen", 3, ImageChannel::kGreen, 100, ""},
        ChannelCase{"RgbaBlue", 4, ImageChannel::kBlue, 200, ""},
        ChannelCase{"RgbaAlpha", 4, ImageChannel::kAlpha, 7, ""},
        ChannelCase{"RgbLuma", 3, ImageChannel::kLuma, kLumaOfPixel, ""},
        ChannelCase{"GreyAsLuma", 1, ImageChannel::kLuma, 90, ""},
        ChannelCase{"GreyAsRed", 1, ImageChannel::kRed, 90, ""},
        ChannelCase{"GreyAlphaGrey", 2, std::nullopt, 90, ""},
        ChannelCase{"GreyAlphaAlpha", 2, ImageChannel::kAlpha, 7, ""},
        ChannelCase{"RgbWithoutChannel", 3, std::nullopt, -1,
                    "slice 0: a colour image needs a channel to be read from: r, g, b, a or luma"},
        ChannelCase{"RgbWithoutAlpha", 3, ImageChannel::kAlpha, -1,
                    "slice 0: the image has no alpha channel"},
        ChannelCase{"GreyWithoutAlpha", 1, ImageChannel::kAlpha, -1,
                    "slice 0: the image has no alpha channel"}),
    [](const testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

struct TiffCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  test::TiffLayout layout;
};

void PrintTo(const TiffCase& c, std::ostream* out) { *out << c.name; }

class ImageStackTiff : public testing::TestWithParam<TiffCase> {};

// Every sample type in every layout: a three-page file of 21 x 18 pixels (so that strips and
// tiles both end part-way) with values across the type's range, negative ones for signed
// types, fractions for real ones.
TEST_P(ImageStackTiff, ReadsEveryPageUpright) {
  const test::TiffLayout& layout = GetParam().layout;
  struct Scale {
    double step;
    double offset;
  };
  // The value function below multiplies a number from 0 to 249 by step and adds offset. For kU16
  // the top is 62250, and for kI16 the range is -15000 to 14880, so both stay within their types.
  const auto [step, offset] = [&]() -> Scale {
    switch (layout.type) {
      case SampleType::kU8: return {1, 0};
      case SampleType::kU16: return {250, 0};
      case SampleType::kI16: return {120, -15000};
      // Reaches 2.49e9, above the signed 32-bit maximum, so samples read as signed would come out
      // negative.
      case SampleType::kU32: return {1e7, 0};
      case SampleType::kI32: return {1e7, -1e9};
      // Quarters have exact binary forms, so these values pass through a float unchanged and can
      // be compared with ==.
      case SampleType::kF32: return {0.25, -20};
      case SampleType::kF64: break;
    }
    // Thousandths have no exact form in a float, so a path that narrowed doubles on the way would
    // be noticed.
    return {1e-3, -0.1};
  }();
  // Distinct within every row, column and page.
  auto value = [&](int x, int y, int page) { return ((x + 21 * y + 7 * page) % 250) * step + offset; };
  // Pages in colour for planes kept apart, the red channel holding the value.
  const int channels = layout.planesApart ? 3 : 1;
  std::vector<TestPicture> pages;
  for (int page = 0; page < 3; ++page) {
    TestPicture picture{21, 18, channels, {}};
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 21; ++x) {
        // The other two planes hold 1 throughout, so reading the wrong plane gives a flat slice.
        for (int c = 0; c < channels; ++c) picture.samples.push_back(c == 0 ? value(x, y, page) : 1);
      }
    }
    pages.push_back(picture);
  }
  const test::TemporaryFolder folder;
  const auto path = folder.Path() / "pages.tif";
  ASSERT_TRUE(test::WriteTiff(path, pages, layout));
  // The grey layouts are asked for red as well, which gives their only channel.
  OpenedImageStack stack = OpenStack({path}, ImageChannel::kRed);
  ASSERT_TRUE(stack.opened.outcome.ok()) << stack.opened.outcome.reason;
  SampleSource& source = *stack.opened.source;
  EXPECT_EQ(source.Type(), layout.type);
  EXPECT_EQ(source.Sizes(), (std::array<std::int32_t, 3>{21, 18, 3}));
  EXPECT_EQ(stack.slicesPerFile, std::vector<std::int32_t>{3});
  // Starts at the last page and goes back, so a reader that could only step forward through the
  // pages would fail.
  for (int z : {2, 0, 1}) {
    std::vector<double> expected;
    // Built from value directly, because pages with three channels hold more samples than a slice
    // does.
    for (int y = 18; y-- > 0;) {
      for (int x = 0; x < 21; ++x) expected.push_back(value(x, y, z));
    }
    EXPECT_EQ(ReadSamples(source, z), expected) << "slice " << z;
  }
}

// The flags are positional: tiled, planes apart, compressed, big-endian. Layout(SampleType::kU16,
// false, false, true) therefore means compressed strips with the channels together in the
// machine-independent default order of the flags.
test::TiffLayout Layout(SampleType type, bool tiled = false, bool apart = false,
                        bool compressed = false, bool bigEndian = false) {
  test::TiffLayout layout;
  layout.bigEndian = bigEndian;
  layout.type = type;
  layout.tiled = tiled;
  layout.planesApart = apart;
  layout.compressed = compressed;
  return layout;
}

// Each sample type appears once in plain strips; the later rows vary the layout. The last one
// combines tiles, compression and foreign byte order, where samples can be swapped only after they
// are decompressed.
INSTANTIATE_TEST_SUITE_P(
    , ImageStackTiff,
    testing::Values(TiffCase{"U8Strips", Layout(SampleType::kU8)},
                    TiffCase{"U16Strips", Layout(SampleType::kU16)},
                    TiffCase{"I16Strips", Layout(SampleType::kI16)},
                    TiffCase{"U32Strips", Layout(SampleType::kU32)},
                    TiffCase{"I32Strips", Layout(SampleType::kI32)},
                    TiffCase{"F32Strips", Layout(SampleType::kF32)},
                    TiffCase{"F64Strips", Layout(SampleType::kF64)},
                    TiffCase{"U16Tiles", Layout(SampleType::kU16, true)},
                    TiffCase{"F32Tiles", Layout(SampleType::kF32, true)},
                    TiffCase{"U16PlanesApart", Layout(SampleType::kU16, false, true)},
                    TiffCase{"U8TilesPlanesApart", Layout(SampleType::kU8, true, true)},
                    TiffCase{"U16Deflate", Layout(SampleType::kU16, false, false, true)},
                    TiffCase{"I32BigEndian", Layout(SampleType::kI32, false, false, false, true)},
                    TiffCase{"F64BigEndianTiles",
                             Layout(SampleType::kF64, true, false, true, true)}),
    [](const testing::TestParamInfo<TiffCase>& info) { return info.param.name; });

TEST(ImageStack, PngAndTiffPagesMakeOneStackNumberedAcross) {
  const test::TemporaryFolder folder;
  const Paths files{folder.Path() / "a.png", folder.Path() / "b.tif", folder.Path() / "c.png"};
  const std::vector<TestPicture> pages{Gradient(1, 100), Gradient(2, 100)};
  ASSERT_TRUE(test::WritePng(files[0], Gradient(0, 100), 16));
  ASSERT_TRUE(test::WriteTiff(files[1], pages, Layout(SampleType::kU16)));
  ASSERT_TRUE(test::WritePng(files[2], Gradient(3, 100), 16));
  OpenedImageStack stack = OpenStack(files);
  ASSERT_TRUE(stack.opened.outcome.ok()) << stack.opened.outcome.reason;
  EXPECT_EQ(stack.slicesPerFile, (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(stack.opened.source->Sizes()[2], 4);
  for (int z = 0; z < 4; ++z) EXPECT_EQ(ReadSamples(*stack.opened.source, z), Upright(Gradient(z, 100)));
  // With 1, 2 and 1 slices per file, slice 0 is in file 0, slices 1 and 2 are in file 1 and slice
  // 3 is in file 2.
  EXPECT_EQ(FileOfSlice(stack.slicesPerFile, 0), 0u);
  EXPECT_EQ(FileOfSlice(stack.slicesPerFile, 2), 1u);
  EXPECT_EQ(FileOfSlice(stack.slicesPerFile, 3), 2u);
  // A slice past the end gives the number of files, one more than the last valid index.
  EXPECT_EQ(FileOfSlice(stack.slicesPerFile, 4), 3u);
}

// One stack that must be refused, and the exact reason. The writer is a plain function pointer, so
// the lambdas in the table cannot capture and get the folder as an argument.
struct MixedCase {
  const char* name;
  // Writes the slices into folder and gives their paths.
  Paths (*write)(const std::filesystem::path& folder);
  LoadFailure failure;
  const char* reason;
};

void PrintTo(const MixedCase& c, std::ostream* out) { *out << c.name; }

Paths WritePngs(const std::filesystem::path& folder, const std::vector<std::pair<TestPicture, int>>& slices) {
  Paths files;
  for (const auto& [picture, depth] : slices) {
    // The size is taken before the new path is added, so slice0.png is the first file and the
    // names match the slice numbers.
    files.push_back(folder / ("slice" + std::to_string(files.size()) + ".png"));
    // A function that returns a value cannot use the ASSERT macros, so a failed write is recorded
    // and the rest goes on.
    if (!test::WritePng(files.back(), picture, depth)) ADD_FAILURE() << "cannot write";
  }
  return files;
}

// The sample value is of no interest here; only size, depth and kind decide these refusals.
TestPicture Flat(int width, int height) {
  return TestPicture::Grey(width, height, [](int, int) { return 9; });
}

class ImageStackRefusals : public testing::TestWithParam<MixedCase> {};

TEST_P(ImageStackRefusals, NameTheFirstSliceThatDiffers) {
  const MixedCase& c = GetParam();
  const test::TemporaryFolder folder;
  const Paths files = c.write(folder.Path());
  const OpenedImageStack stack = OpenStack(files);
  EXPECT_EQ(stack.opened.source, nullptr);
  EXPECT_EQ(stack.opened.outcome.failure, c.failure);
  EXPECT_EQ(stack.opened.outcome.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    , ImageStackRefusals,
    testing::Values(
        MixedCase{"Width",
                  [](const std::filesystem::path& folder) {
                    // Slice 3 differs as well, but the reason must name slice 2, the first that
                    // does.
                    return WritePngs(folder, {{Flat(4, 4), 8}, {Flat(4, 4), 8}, {Flat(5, 4), 8},
                                              {Flat(6, 4), 8}});
                  },
                  LoadFailure::kBadFormat, "slice 2: 5 x 4 pixels where slice 0 has 4 x 4 pixels"},
        MixedCase{"Height",
                  [](const std::filesystem::path& folder) {
                    return WritePngs(folder, {{Flat(4, 4), 16}, {Flat(4, 3), 16}});
                  },
                  LoadFailure::kBadFormat, "slice 1: 4 x 3 pixels where slice 0 has 4 x 4 pixels"},
        MixedCase{"BitDepth",
                  [](const std::filesystem::path& folder) {
                    return WritePngs(folder, {{Flat(4, 4), 16}, {Flat(4, 4), 16}, {Flat(4, 4), 8}});
                  },
                  LoadFailure::kBadFormat,
                  "slice 2: 8-bit samples where slice 0 has 16-bit samples"},
        MixedCase{"TiffPageSampleKind",
                  [](const std::filesystem::path& folder) {
                    Paths files = WritePngs(folder, {{Flat(4, 4), 16}});
                    files.push_back(folder / "pages.tif");
                    const std::vector<TestPicture> pages{Flat(4, 4), Flat(4, 4)};
                    // Only the first of the two pages is written, so this file is slice 1 and
                    // agrees with slice 0. The next file then begins at slice 2.
                    if (!test::WriteTiff(files.back(), std::span(pages).first(1), Layout(SampleType::kU16)))
                      ADD_FAILURE();
                    files.push_back(folder / "more.tif");
                    // Signed and unsigned samples here are both 16 bits wide, so comparing widths
                    // alone would let this file through.
                    if (!test::WriteTiff(files.back(), pages, Layout(SampleType::kI16)))
                      ADD_FAILURE();
                    return files;
                  },
                  LoadFailure::kBadFormat,
                  "slice 2: signed 16-bit samples where slice 0 has 16-bit samples"},
        MixedCase{"ColourInGreyWithoutChannel",
                  [](const std::filesystem::path& folder) {
                    Paths files = WritePngs(folder, {{Flat(1, 1), 8}});
                    files.push_back(folder / "colour.png");
                    // Size and depth match slice 0, which leaves the missing channel as the one
                    // thing to refuse.
                    if (!test::WritePng(files.back(), TestPicture{1, 1, 3, {1, 2, 3}}, 8))
                      ADD_FAILURE();
                    return files;
                  },
                  LoadFailure::kBadFormat,
                  "slice 1: a colour image needs a channel to be read from: r, g, b, a or luma"},
        MixedCase{"NotAnImage",
                  [](const std::filesystem::path& folder) {
                    Paths files = WritePngs(folder, {{Flat(4, 4), 8}});
                    files.push_back(folder / "notes.png");
                    // The name ends in .png, so the refusal has to come from the content. The
                    // temporary stream is closed at the end of the statement, before the file is
                    // opened for reading.
                    std::ofstream(files.back()) << "not a picture\n";
                    return files;
                  },
                  LoadFailure::kBadFormat, "slice 1: the file is neither a PNG nor a TIFF image"},
        MixedCase{"Missing",
                  [](const std::filesystem::path& folder) {
                    Paths files = WritePngs(folder, {{Flat(4, 4), 8}});
                    // The path is listed but no such file is written.
                    files.push_back(folder / "gone.png");
                    return files;
                  },
                  LoadFailure::kCannotOpen,
                  "slice 1: the file could not be opened: No such file or directory"},
        MixedCase{"None", [](const std::filesystem::path&) { return Paths{}; },
                  LoadFailure::kCannotOpen, "no images to read"}),
    [](const testing::TestParamInfo<MixedCase>& info) { return info.param.name; });

// Opens a two-slice stack whose second file is bytes and reads both slices: a damaged file
// must be refused at the open or the read with a reason for slice 1, and print nothing.
void ExpectRefusedOrRead(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  const test::TemporaryFolder folder;
  const Paths files{folder.Path() / "good.png", folder.Path() / "damaged"};
  ASSERT_TRUE(test::WritePng(files[0], Flat(4, 4), 8));
  std::ofstream(files[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Covers the reads as well as the open, which OpenStack would not.
  testing::internal::CaptureStderr();
  OpenedImageStack stack = OpenImageStack(files, ImageChannel::kLuma);
  LoadResult failure;
  bool read = stack.opened.outcome.ok();
  if (read) {
    // Begins at 1 because slice 0 is the intact file, and stops at the first read that fails, so
    // failure keeps the reason for that slice.
    for (std::int32_t z = 1; read && z < stack.opened.source->Sizes()[2]; ++z) {
      read = !ReadSamples(*stack.opened.source, z, failure).empty();
    }
  } else {
    failure = stack.opened.outcome;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what;
  if (!read) {
    EXPECT_TRUE(failure.failure == LoadFailure::kBadFormat ||
                failure.failure == LoadFailure::kNoMemory)
        << what << ": " << failure.reason;
    // The damaged file holds slice 1 and more when a TIFF's pages are (or seem) many.
    EXPECT_TRUE(failure.reason.starts_with("slice ") && !failure.reason.starts_with("slice 0:"))
        << what << ": " << failure.reason;
    // Reasons name the slice by its number; the folder's path must not show up in them.
    EXPECT_EQ(failure.reason.find(folder.Path().string()), std::string::npos) << failure.reason;
  }
}

// The bytes of a valid file for the damage tests to cut or alter. A PNG holds one 8-bit picture
// and ignores the layout; a TIFF holds the picture on two pages. Samples stay below 200, so they
// fit each layout used.
std::vector<std::uint8_t> PictureFile(bool tiff, const test::TiffLayout& layout = {}) {
  const test::TemporaryFolder folder;
  const auto path = folder.Path() / "picture";
  const TestPicture picture = TestPicture::Grey(21, 18, [](int x, int y) { return (x * y) % 200; });
  const std::vector<TestPicture> pages{picture, picture};
  if (!(tiff ? test::WriteTiff(path, pages, layout) : test::WritePng(path, picture, 8))) {
    ADD_FAILURE() << "cannot write";
  }
  return test::ReadBytes(path);
}

TEST(ImageStack, TruncatedImagesAreRefusedAtEveryLength) {
  struct Kind {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  for (const Kind& kind : {Kind{"PNG", PictureFile(false)},
                           Kind{"TIFF strips", PictureFile(true, Layout(SampleType::kU16))},
                           Kind{"TIFF deflate tiles",
                                PictureFile(true, Layout(SampleType::kU16, true, false, true))}}) {
    // Keeps the loop from passing without having tried anything, should the file come out empty or
    // tiny.
    ASSERT_GT(kind.bytes.size(), 100u);
    // Runs from the empty file to one byte short of the whole.
    for (std::size_t length = 0; length < kind.bytes.size(); ++length) {
      const std::vector<std::uint8_t> cut(kind.bytes.begin(),
                                          kind.bytes.begin() + static_cast<std::ptrdiff_t>(length));
      const std::string what = std::string(kind.name) + " cut to " + std::to_string(length);
      ExpectRefusedOrRead(cut, what);
    }
  }
}

TEST(ImageStack, TruncatedPngImageDataSaysSo) {
  std::vector<std::uint8_t> bytes = PictureFile(false);
  // Before the end chunk (12 bytes), inside the image data.
  bytes.resize(bytes.size() - 30);
  const test::TemporaryFolder folder;
  const auto path = folder.Path() / "cut.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  OpenedImageStack stack = OpenStack({path});
  // The header is intact, so the open succeeds and the damage comes to light only when the slice
  // is decoded.
  ASSERT_TRUE(stack.opened.outcome.ok()) << stack.opened.outcome.reason;
  LoadResult failure;
  EXPECT_TRUE(ReadSamples(*stack.opened.source, 0, failure).empty());
  EXPECT_EQ(failure.failure, LoadFailure::kBadFormat);
  EXPECT_EQ(failure.reason, "slice 0: the PNG image ends early: it is truncated");
}

// A chunk that must be understood, which no decoder knows, is named in the reason; two stacks
// of such slices read at once (a batch on two threads) each get their own files' names.
TEST(ImageStack, UnknownCriticalChunksAreNamedOnTwoThreadsAtOnce) {
  const test::TemporaryFolder folder;
  // Runs on both threads at once. Each call writes a file named after its own chunk and appends
  // only to the string it was given, so the threads share neither files nor results.
  auto readAll = [&](const char* chunk, std::string& reasons) {
    const Paths files{folder.Path() / (std::string(chunk) + ".png")};
    // The last argument puts a chunk of this name into the file. In PNG a capital first letter
    // marks a chunk as critical, so a decoder that does not know it may not skip it.
    if (!test::WritePng(files[0], Flat(4, 4), 8, chunk)) {
      reasons = "cannot write";
      return;
    }
    // Repeated so that the two threads have many chances to overlap.
    for (int round = 0; round < 50; ++round) {
      OpenedImageStack stack = OpenImageStack(files, {});
      // The reason may come from the open or from the read; either way a round adds one line.
      if (!stack.opened.outcome.ok()) {
        reasons += stack.opened.outcome.reason + "\n";
        continue;
      }
      const auto sizes = stack.opened.source->Sizes();
      std::vector<std::byte> bytes(static_cast<std::size_t>(sizes[0]) * sizes[1] *
                                   SampleBytes(stack.opened.source->Type()));
      LoadResult failure;
      if (!stack.opened.source->ReadSlice(0, bytes, failure)) reasons += failure.reason + "\n";
    }
  };
  std::string first;
  std::string second;
  std::thread other([&] { readAll("VXLA", first); });
  readAll("WXLB", second);
  // The thread must have ended before first is compared, as it writes to that string.
  other.join();
  auto expected = [](const char* chunk) {
    std::string reasons;
    for (int round = 0; round < 50; ++round) {
      reasons += std::string("slice 0: the PNG image is damaged: ") + chunk +
                 " PNG chunk not known\n";
    }
    return reasons;
  };
  // Compares all 50 lines, so a single reason that names the other thread's chunk fails the test.
  EXPECT_EQ(first, expected("VXLA"));
  EXPECT_EQ(second, expected("WXLB"));
}

// Every byte of the headers and the first image data set to values that break lengths,
// offsets and counts: each file is refused with a reason or read, never a crash.
TEST(ImageStack, DamagedBytesAreRefusedOrRead) {
  for (const bool tiff : {false, true}) {
    const std::vector<std::uint8_t> bytes = PictureFile(tiff, Layout(SampleType::kU16));
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      // The TIFF's directories sit at its end, after the samples.
      const bool header = at < 64 || (tiff && at + 400 > bytes.size());
      if (!header) continue;
      // Zero, one, the largest signed byte and all bits set, which turn a length or count into
      // nothing, a tiny number or a huge one, depending on the byte's place.
      for (const std::uint8_t value : {0x00, 0x01, 0x7f, 0xff}) {
        // A fresh copy each time, so a file differs from the intact one in at most one byte.
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] = value;
        ExpectRefusedOrRead(damaged, std::string(tiff ? "TIFF" : "PNG") + " byte " +
                                         std::to_string(at) + " = " + std::to_string(value));
      }
    }
  }
}

TEST(ImageStack, ImageFileNamesAreTheFolderStackMembers) {
  // Case does not matter and a folder in front is allowed. The files do not exist, so the name
  // alone decides.
  for (const char* name : {"slice1.png", "A.PNG", "scan.tif", "scan.TIFF", "dir/x.Tif"}) {
    EXPECT_TRUE(IsImageFileName(name)) << name;
  }
  // Only the last extension counts, which rules out scan.tif.bak and .png.swp, and the bare word
  // png has none.
  for (const char* name : {"notes.txt", "png", "scan.tif.bak", ".png.swp", "thumbs.db", "x.jpg",
                           "slice.df3"}) {
    EXPECT_FALSE(IsImageFileName(name)) << name;
  }
}

}  // namespace
}  // namespace voxloom
