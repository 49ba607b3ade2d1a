// POV-Ray judges a df3 file that voxloom-cli made of a folder of images: seen as POV-Ray's
// camera sees it, x to the right and y up, the picture stands as an image viewer shows it.

#include <gtest/gtest.h>

#include "tests/cli/cli_run.h"
#include "tests/povray/df3_render.h"
#include "tests/support/asymmetric_stack.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using test::kBoxLeft;
using test::kBoxRight;
using test::kRenderHeight;

TEST(PovrayImageStack, RendersTheStackUprightAndUnmirrored) {
  if (!test::PovrayInstalled()) GTEST_SKIP() << "POV-Ray is not installed: nothing to render";
  const test::TemporaryFolder folder;
  std::filesystem::create_directory(folder.Path() / "scan");
  test::WriteAsymmetricStack(folder.Path() / "scan");
  const test::CliRun run = test::RunInFolder("$CLI convert scan -o scan.df3", folder.Path());
  ASSERT_EQ(run.exitStatus, 0);
  ASSERT_EQ(run.stderrLines, std::vector<std::string>{});

  const test::RenderOutcome outcome = test::RenderDf3(folder.Path() / "scan.df3", folder.Path());
  ASSERT_EQ(outcome.povray.exitStatus, 0) << outcome.povray.output;
  ASSERT_TRUE(outcome.image);
  const test::Image& image = *outcome.image;
  // Along +z every slice is seen at once: the L of slice 0 and the mark of slice 2, each a
  // third of the box deep (50 to 100 of 255 where lit). Each pixel of a slice covers a block
  // of the picture, the image's top row the picture's top.
  const int across = (kBoxRight - kBoxLeft) / test::kStackWidth;
  const int down = kRenderHeight / test::kStackHeight;
  for (int row = 0; row < test::kStackHeight; ++row) {
    for (int x = 0; x < test::kStackWidth; ++x) {
      bool lit = false;
      for (int z = 0; z < test::kStackSlices; ++z) lit = lit || test::IsLit(x, row, z);
      // The middle of the block, away from the blur at its edges.
      const int left = kBoxLeft + x * across + across / 4;
      const int top = row * down + down / 4;
      const int right = left + across / 2;
      const int bottom = top + down / 2;
      if (lit) {
        EXPECT_GT(image.MeanBrightness(left, top, right, bottom), 40) << x << ", " << row;
      } else {
        EXPECT_EQ(image.Brightest(left, top, right, bottom), 0) << x << ", " << row;
      }
    }
  }
}

}  // namespace
}  // namespace voxloom
