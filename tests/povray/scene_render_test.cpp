// The scenes voxloom-cli writes, rendered by POV-Ray as their users would render them: from
// the scene's folder, with nothing edited.

#include <gtest/gtest.h>

#include <algorithm>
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

  // Converts the block with the given padding, writes its scene and renders it.
  Image Render(const std::string& name, int pad) const {
    const std::string df3 = name + ".df3", scene = name + ".pov", border = std::to_string(pad);
    const test::CliRun run = test::RunInFolder(
        "$CLI convert block.txt --pad " + border + " -o " + df3 + " && $CLI scene " + df3 +
            " --pad " + border + " -o " + scene,
        folder_.Path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.stderrLines, std::vector<std::string>{});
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

}  // namespace
}  // namespace voxloom
