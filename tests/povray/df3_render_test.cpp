// POV-Ray itself judges the df3 files the core writes: it must accept them and show the cells
// where their indices say, x to the right and y up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"
#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/voxel_volume.h"
#include "tests/povray/df3_render.h"
#include "tests/support/example_volume.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using test::Image;
using test::kBoxLeft;
using test::kBoxRight;
using test::kRenderHeight;
using test::kRenderWidth;
using test::RenderDf3;
using test::RenderOutcome;

constexpr int kBoxMiddle = (kBoxLeft + kBoxRight) / 2;
constexpr int kImageMiddle = kRenderHeight / 2;

class PovrayRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PovrayInstalled()) GTEST_SKIP() << "POV-Ray is not installed: nothing to render";
  }

  std::filesystem::path Df3Path() const { return scratch_.Path() / "volume.df3"; }

  RenderOutcome Render() const {
    RenderOutcome outcome = RenderDf3(Df3Path(), scratch_.Path());
    EXPECT_EQ(outcome.povray.exitStatus, 0) << outcome.povray.output;
    EXPECT_EQ(outcome.messages.find("Invalid density file size"), std::string::npos)
        << outcome.povray.output;
    return outcome;
  }

  test::TemporaryFolder scratch_;
};

TEST_F(PovrayRender, ShowsTheConvertedExampleInsideTheUnitBoxOnly) {
  const std::filesystem::path text = scratch_.Write("cloud.txt", test::kExampleText);
  VoxelVolume volume;
  ASSERT_TRUE(ReadVoxelText(text, volume).ok());
  ASSERT_TRUE(WriteDf3(Df3Path(), volume).ok());

  const RenderOutcome outcome = Render();
  ASSERT_TRUE(outcome.image);
  const Image& image = *outcome.image;
  ASSERT_EQ(image.width, kRenderWidth);
  ASSERT_EQ(image.height, kRenderHeight);
  EXPECT_GT(image.MeanBrightness(kBoxLeft, 0, kBoxRight, kRenderHeight), 20);
  EXPECT_EQ(image.Brightest(0, 0, kBoxLeft, kRenderHeight), 0);
  EXPECT_EQ(image.Brightest(kBoxRight, 0, kRenderWidth, kRenderHeight), 0);
}

struct QuadrantCase {
  const char* name;
  // Whether cell (x, y) holds 255 in both z layers; every other cell holds 0.
  bool (*isBright)(int x, int y);
  // Which quadrant of the box should glow: upper left, upper right, lower left, lower right.
  bool upperLeft, upperRight, lowerLeft, lowerRight;

  friend void PrintTo(const QuadrantCase& c, std::ostream* os) { *os << c.name; }
};

class PovrayQuadrants : public PovrayRender,
                        public ::testing::WithParamInterface<QuadrantCase> {};

TEST_P(PovrayQuadrants, LightsOnlyTheQuadrantsHoldingBrightCells) {
  const QuadrantCase& c = GetParam();
  VoxelVolume volume;
  volume.SetDims(8, 4, 2);
  ASSERT_TRUE(volume.Resize(8, 4, 2));
  for (int z = 0; z < 2; ++z) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_TRUE(volume.SetCell(x, y, z, c.isBright(x, y) ? 255 : 0));
    }
  }
  ASSERT_TRUE(WriteDf3(Df3Path(), volume).ok());

  const RenderOutcome outcome = Render();
  ASSERT_TRUE(outcome.image);
  const Image& image = *outcome.image;
  const struct {
    const char* where;
    bool bright;
    int left, top, right, bottom;
  } quadrants[] = {
      {"upper left", c.upperLeft, kBoxLeft, 0, kBoxMiddle, kImageMiddle},
      {"upper right", c.upperRight, kBoxMiddle, 0, kBoxRight, kImageMiddle},
      {"lower left", c.lowerLeft, kBoxLeft, kImageMiddle, kBoxMiddle, kRenderHeight},
      {"lower right", c.lowerRight, kBoxMiddle, kImageMiddle, kBoxRight, kRenderHeight},
  };
  for (const auto& q : quadrants) {
    if (q.bright) {
      // The block fills half of its quadrant at full density.
      EXPECT_GT(image.MeanBrightness(q.left, q.top, q.right, q.bottom), 100) << q.where;
    } else {
      EXPECT_EQ(image.Brightest(q.left, q.top, q.right, q.bottom), 0) << q.where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PovrayQuadrants,
    ::testing::Values(
        QuadrantCase{"AllZero", [](int, int) { return false; }, false, false, false, false},
        QuadrantCase{"HighXLowY", [](int x, int y) { return x >= 6 && y < 2; }, false, false,
                     false, true},
        QuadrantCase{"LowXHighY", [](int x, int y) { return x < 2 && y >= 2; }, true, false,
                     false, false}),
    [](const ::testing::TestParamInfo<QuadrantCase>& info) { return info.param.name; });

TEST_F(PovrayRender, AcceptsTheStartUpVolumeAsAnEmptyHeader) {
  ASSERT_TRUE(WriteDf3(Df3Path(), VoxelVolume()).ok());
  const RenderOutcome outcome = Render();
  ASSERT_TRUE(outcome.image);
  EXPECT_EQ(outcome.image->Brightest(0, 0, kRenderWidth, kRenderHeight), 0);
}

// Guards the checks above: POV-Ray does refuse a file whose length disagrees with its header.
TEST_F(PovrayRender, RefusesAFileOneByteTooLong) {
  // A 2 x 2 x 2 header and nine cells: neither one, two nor four bytes per cell.
  std::ofstream(Df3Path(), std::ios::binary)
      << std::string("\0\2\0\2\0\2", 6) << std::string(9, '\xff');
  const RenderOutcome outcome = RenderDf3(Df3Path(), scratch_.Path());
  EXPECT_NE(outcome.povray.exitStatus, 0);
  EXPECT_NE(outcome.messages.find("Invalid density file size"), std::string::npos)
      << outcome.povray.output;
}

// The same real-valued volume written through one range at 8, 16 and 32 bits: POV-Ray tells
// the depth from the length and divides by the depth's largest value, so the three pictures
// agree up to the rounding of the 8-bit cells.
TEST_F(PovrayRender, RendersTheSameVolumeAtEveryDepth) {
  std::string text = "8,6,3\n";
  for (int z = 0; z < 3; ++z) {
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        text += std::to_string(0.05 * x * y + 0.1 * z - 0.2) + (x == 7 ? "\n" : ",");
      }
    }
  }
  const auto input = scratch_.Write("gradient.txt", text);
  std::vector<Image> images;
  for (const CellDepth depth : {CellDepth::k8, CellDepth::k16, CellDepth::k32}) {
    Volume volume(depth);
    const LoadResult mapped = ReadVoxelText(input, volume, ValueRange{0, 1.5});
    ASSERT_TRUE(mapped.ok()) << mapped.Describe();
    EXPECT_GT(mapped.clampedCells, 0u);  // below 0 near the origin, above 1.5 at the far corner
    ASSERT_TRUE(WriteDf3(Df3Path(), volume).ok());
    ASSERT_EQ(std::filesystem::file_size(Df3Path()), 6 + 144 * BytesPerCell(depth));
    const RenderOutcome outcome = Render();
    ASSERT_TRUE(outcome.image);
    images.push_back(*outcome.image);
  }
  EXPECT_GT(images[0].MeanBrightness(kBoxLeft, 0, kBoxRight, kRenderHeight), 10);
  for (std::size_t i = 1; i < images.size(); ++i) {
    ASSERT_EQ(images[i].rgb.size(), images[0].rgb.size());
    int largest = 0;
    for (std::size_t p = 0; p < images[0].rgb.size(); ++p) {
      largest = std::max(largest, std::abs(images[i].rgb[p] - images[0].rgb[p]));
    }
    EXPECT_LE(largest, 3) << "depth " << (i == 1 ? 16 : 32);
  }
}

// Guards the check above: a 16-bit file with one byte too many is refused, not read at 8 bits.
TEST_F(PovrayRender, RefusesASixteenBitFileOneByteTooLong) {
  Volume volume(CellDepth::k16);
  ASSERT_TRUE(volume.Resize(2, 2, 2));
  ASSERT_TRUE(WriteDf3(Df3Path(), volume).ok());
  std::ofstream(Df3Path(), std::ios::binary | std::ios::app) << '\xff';
  ASSERT_EQ(std::filesystem::file_size(Df3Path()), 6u + 16u + 1u);
  const RenderOutcome outcome = RenderDf3(Df3Path(), scratch_.Path());
  EXPECT_NE(outcome.povray.exitStatus, 0);
  EXPECT_NE(outcome.messages.find("Invalid density file size"), std::string::npos)
      << outcome.povray.output;
}

}  // namespace
}  // namespace voxloom
