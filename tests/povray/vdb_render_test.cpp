// An OpenVDB grid made in a world with z up, as Blender and Houdini make them, rendered by
// POV-Ray from the scene voxloom-cli writes for it: it must show the way round it is in its
// own world, seen from the front (x to the right, z up, looking along +y).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/povray/df3_render.h"
#include "tests/support/test_files.h"
#include "tests/support/vdb_fixture.h"

namespace voxloom {
namespace {

using test::Image;
using test::VdbFixtureGrid;

// The lit part of a picture: the smallest box of pixels holding every pixel with any light.
struct LitBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The box of the pixels whose every channel is above floor: any light for floor -1, white
// (the colour map's full density) for a floor near 255.
LitBox FindLit(const Image& image, int floor = -1) {
  LitBox box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (floor < 0 ? image.Brightest(x, y, x + 1, y + 1) == 0
                    : image.Darkest(x, y, x + 1, y + 1) <= floor) {
        continue;
      }
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
  }
  return box;
}

class VdbRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PovrayInstalled()) GTEST_SKIP() << "POV-Ray is not installed: nothing to render";
    // An L standing in the x-z plane of its world, at (3, -2, 1) with voxels of 0.25: its bar
    // runs up along z at low x, its foot along x at the bottom, and the foot's far end is
    // marked, full density where the rest holds 0.4.
    VdbFixtureGrid l;
    l.voxelSize = 0.25;
    l.origin = {3, -2, 1};
    for (int x = 0; x < 8; ++x) {
      for (int z = 0; z < 12; ++z) {
        if (x >= 2 && z >= 2) continue;
        for (int y = 0; y < 2; ++y) {
          l.voxels.push_back({{x, y, z}, {x >= 6 ? 1.0 : 0.4, 0, 0}});
        }
      }
    }
    test::WriteVdbFixture(folder_.Path() / "l.vdb", {l});
  }

  Image Render(const std::string& zUp) const {
    const test::CliRun run = test::RunInFolder(
        "$CLI convert l.vdb --range 0:1 --pad 1 " + zUp + " -o l.df3 && $CLI scene l.df3 --pad 1 "
        "--vdb l.vdb " + zUp + " -o l.pov",
        folder_.Path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.stderrLines, std::vector<std::string>{});
    const test::RenderOutcome outcome = test::RenderScene(folder_.Path() / "l.pov");
    EXPECT_EQ(outcome.povray.exitStatus, 0) << outcome.povray.output;
    if (!outcome.image) {
      ADD_FAILURE() << "no picture: " << outcome.povray.output;
      return {};
    }
    return *outcome.image;
  }

  test::TemporaryFolder folder_;
};

TEST_F(VdbRender, AnLMadeWithZUpShowsTheWayRoundItIsInItsWorld) {
  const Image image = Render("--z-up");
  ASSERT_EQ(image.height, test::kRenderHeight);
  const LitBox lit = FindLit(image);
  ASSERT_LT(lit.left, lit.right);
  // Taller than wide, as the L stands: 12 voxels up, 8 across.
  EXPECT_GT(lit.bottom - lit.top, lit.right - lit.left);
  const int middleX = (lit.left + lit.right) / 2, middleY = (lit.top + lit.bottom) / 2;
  // The bar on the left from top to bottom, the foot along the bottom, nothing top right.
  EXPECT_GT(image.Brightest(lit.left, lit.top, middleX, middleY), 40);
  EXPECT_GT(image.Brightest(middleX, middleY, lit.right + 1, lit.bottom + 1), 40);
  EXPECT_EQ(image.Brightest(middleX + 2, lit.top, lit.right + 1, middleY - 2), 0);
  // The marked end, white where the rest is blue, at the bottom right.
  const LitBox mark = FindLit(image, 200);
  ASSERT_LE(mark.left, mark.right);
  EXPECT_GT(mark.left, lit.left + 3 * (lit.right - lit.left) / 4 - 2);
  EXPECT_GT(mark.top, lit.top + 3 * (lit.bottom - lit.top) / 4);
}

// Read without --z-up, the world's z is taken for the depth: the L lies flat, seen edge on.
TEST_F(VdbRender, WithoutZUpTheLLiesFlat) {
  const Image image = Render("");
  ASSERT_EQ(image.height, test::kRenderHeight);
  const LitBox lit = FindLit(image);
  ASSERT_LT(lit.left, lit.right);
  EXPECT_LT(lit.bottom - lit.top, lit.right - lit.left);
}

}  // namespace
}  // namespace voxloom
