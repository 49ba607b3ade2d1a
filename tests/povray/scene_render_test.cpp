// The scenes voxloom-cli writes, rendered by POV-Ray as their users would render them: from
// the scene's folder, with nothing edited.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/povray/df3_render.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using test::Image;
using test::kRenderHeight;
using test::kRenderWidth;

// Columns of the picture holding any light at all.
struct LitColumns {
  int first = kRenderWidth;
  int last = -1;
};

LitColumns FindLitColumns(const Image& image) {
  LitColumns lit;
  for (int x = 0; x < image.width; ++x) {
    if (image.Brightest(x, 0, x + 1, image.height) > 0) {
      lit.first = std::min(lit.first, x);
      lit.last = std::max(lit.last, x);
    }
  }
  return lit;
}

class SceneRender : public ::testing::Test {
 protected:
  // 16 x 8 x 4 cells, 255 in the two layers of highest x and the lower half of y (so the
  // block touches the y = 0 face), 0 elsewhere.
  SceneRender() {
    std::ofstream text(folder_.Path() / "block.txt");
    text << "16,8,4\n";
    for (int z = 0; z < 4; ++z) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) text << (x > 0 ? "," : "") << (x >= 14 && y < 4 ? 255 : 0);
        text << "\n";
      }
    }
  }

  void SetUp() override {
    if (!test::PovrayInstalled()) GTEST_SKIP() << "POV-Ray is not installed: nothing to render";
  }

  // Converts the block with the given padding, writes its scene and renders it. Without a
  // border the block touches a face, and scene warns of it.
  Image Render(const std::string& name, int pad) const {
    const std::string df3 = name + ".df3", scene = name + ".pov", border = std::to_string(pad);
    const test::CliRun run = test::RunInFolder(
        "$CLI convert block.txt --pad " + border + " -o " + df3 + " && $CLI scene " + df3 +
            " --pad " + border + " -o " + scene,
        folder_.Path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.stderrLines, pad == 0 ? std::vector<std::string>{FaceWarning(df3)}
                                        : std::vector<std::string>{});
    return RenderWritten(scene);
  }

  // Renders a scene written into the folder, checking that POV-Ray took it without a word.
  Image RenderWritten(const std::string& scene) const {
    const test::RenderOutcome outcome = test::RenderScene(folder_.Path() / scene);
    EXPECT_EQ(outcome.povray.exitStatus, 0) << outcome.povray.output;
    EXPECT_EQ(outcome.messages.find("Warning:"), std::string::npos) << outcome.povray.output;
    if (!outcome.image) {
      ADD_FAILURE() << "no picture: " << outcome.povray.output;
      return {};
    }
    EXPECT_EQ(outcome.image->width, kRenderWidth);
    return *outcome.image;
  }

  static std::string FaceWarning(const std::string& df3) {
    return "voxloom-cli: " + df3 +
           ": warning: data touches a face, which POV-Ray's interpolation wraps onto the "
           "opposite face as a bright line; convert --pad 1 adds a border that stops it (then "
           "scene --pad 1)";
  }

  test::TemporaryFolder folder_;
};

TEST_F(SceneRender, TheBlockAtTheHighXEndShowsOnTheRightWithAndWithoutABorder) {
  const Image plain = Render("plain", 0);
  const Image padded = Render("padded", 1);
  ASSERT_EQ(plain.height, kRenderHeight);
  ASSERT_EQ(padded.height, kRenderHeight);
  for (const Image* image : {&plain, &padded}) {
    EXPECT_GT(image->Brightest(0, 0, kRenderWidth, kRenderHeight), 200);
    EXPECT_EQ(image->Brightest(0, 0, kRenderWidth / 2, kRenderHeight), 0);
  }
  // The border grows the box around the data, which keeps its columns.
  const LitColumns a = FindLitColumns(plain), b = FindLitColumns(padded);
  EXPECT_GT(a.first, kRenderWidth / 2);
  EXPECT_NEAR(a.first, b.first, 1);
  EXPECT_NEAR(a.last, b.last, 1);
}

// Trilinear interpolation wraps the y = 0 face onto the top one: without a border the block's
// light shows along the top edge of the box as well, and a border of one zero cell keeps it off.
TEST_F(SceneRender, ABorderKeepsInterpolationFromWrappingOntoTheOppositeEdge) {
  const Image plain = Render("plain", 0);
  const Image padded = Render("padded", 1);
  ASSERT_EQ(plain.height, kRenderHeight);
  ASSERT_EQ(padded.height, kRenderHeight);
  const int upperBand = kRenderHeight * 45 / 100;
  EXPECT_GT(plain.Brightest(0, 0, kRenderWidth, upperBand), 100);
  EXPECT_EQ(padded.Brightest(0, 0, kRenderWidth, upperBand), 0);
  EXPECT_GT(padded.Brightest(0, kRenderHeight / 2, kRenderWidth, kRenderHeight), 200);
}

// The pixels with a channel at its largest value, which the picture has lost detail in.
int ClippedPixels(const Image& image) {
  int clipped = 0;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    if (std::max({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]}) == 255) ++clipped;
  }
  return clipped;
}

// A frame of a simulation as its user has it: real values, a soft cloud over a noise floor,
// converted with --range auto and shown by the scene as written. Its brightest line of sight
// comes near full brightness without washing the cloud out.
TEST_F(SceneRender, TheDefaultSceneOfARealValuedFrameGlowsNearFullBrightness) {
  {
    std::ofstream text(folder_.Path() / "frame.txt");
    constexpr int kX = 32, kY = 24, kZ = 20;
    text << kX << "," << kY << "," << kZ << "\n";
    for (int z = 0; z < kZ; ++z) {
      for (int y = 0; y < kY; ++y) {
        for (int x = 0; x < kX; ++x) {
          const double d2 = ((x - 14.0) * (x - 14.0) + (y - 11.0) * (y - 11.0) +
                             (z - 9.0) * (z - 9.0)) / 30.0;
          // The noise floor: a small value that varies from cell to cell.
          const double floor = 0.02 + 0.005 * ((x * 7 + y * 13 + z * 5) % 11) / 10.0;
          text << (x > 0 ? "," : "") << 4.2 * (floor + std::exp(-d2)) - 0.3;
        }
        text << "\n";
      }
    }
  }
  const test::CliRun run = test::RunInFolder(
      "$CLI convert --range auto frame.txt 2>/dev/null && $CLI scene frame.df3 -o frame.pov",
      folder_.Path());
  ASSERT_EQ(run.exitStatus, 0);
  const Image image = RenderWritten("frame.pov");
  ASSERT_EQ(image.height, kRenderHeight);
  EXPECT_GE(image.Brightest(0, 0, kRenderWidth, kRenderHeight), 220);
  EXPECT_LT(ClippedPixels(image), kRenderWidth * kRenderHeight / 100);
}

// Two frames of a sequence, the block on the left in the first and on the right in the
// second, rendered from one scene with the frame range its first lines give.
TEST_F(SceneRender, ASequenceSceneShowsEachFrameFromItsFrameNumber) {
  const test::CliRun run = test::RunInFolder(
      "mkdir frames && printf '16,8,4\\n' > left.txt && "
      "for i in $(seq 32); do echo 0,0,255,255,0,0,0,0,0,0,0,0,0,0,0,0 >> left.txt; done && "
      "$CLI convert --pad 1 left.txt -o frames/f0001.df3 && "
      "$CLI convert --pad 1 block.txt -o frames/f0002.df3 && "
      "$CLI scene --pad 1 'frames/f%04d.df3' -o anim.pov && grep -o '+KFI[0-9].*' anim.pov",
      folder_.Path());
  ASSERT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.stderrLines, std::vector<std::string>{});
  EXPECT_EQ(run.standardOutput, "+KFI1 +KFF2\n");
  const test::RenderOutcome outcome =
      test::RenderScene(folder_.Path() / "anim.pov", {"+KFI1", "+KFF2"});
  EXPECT_EQ(outcome.povray.exitStatus, 0) << outcome.povray.output;
  const auto first = test::ReadPpm(folder_.Path() / "anim1.ppm");
  const auto second = test::ReadPpm(folder_.Path() / "anim2.ppm");
  ASSERT_TRUE(first && second) << outcome.povray.output;
  const int half = kRenderWidth / 2;
  EXPECT_GT(first->Brightest(0, 0, half, kRenderHeight), 200);
  EXPECT_EQ(first->Brightest(half, 0, kRenderWidth, kRenderHeight), 0);
  EXPECT_EQ(second->Brightest(0, 0, half, kRenderHeight), 0);
  EXPECT_GT(second->Brightest(half, 0, kRenderWidth, kRenderHeight), 200);
}

// POV-Ray opens the file the user named, whatever printable characters its name holds.
TEST_F(SceneRender, NamesWithABackslashOrAQuoteReachTheirFile) {
  for (const std::string name : {"back\\slash.df3", "q\"uote.df3"}) {
    SCOPED_TRACE(name);
    const std::string quoted = "'" + name + "'";
    const test::CliRun run = test::RunInFolder("$CLI convert --pad 1 block.txt -o " + quoted +
                                                   " && $CLI scene --pad 1 " + quoted +
                                                   " -o scene.pov",
                                               folder_.Path());
    ASSERT_EQ(run.exitStatus, 0);
    const Image image = RenderWritten("scene.pov");
    ASSERT_EQ(image.height, kRenderHeight);
    EXPECT_GT(image.Brightest(kRenderWidth / 2, 0, kRenderWidth, kRenderHeight), 200);
  }
}

}  // namespace
}  // namespace voxloom
