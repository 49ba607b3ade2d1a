// The picture voxloom-cli preview writes, decoded with libpng: the z panel shows the volume as
// POV-Ray's default camera does, x to the right and y up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/picture/preview_picture.h"
#include "tests/cli/cli_run.h"
#include "tests/support/asymmetric_stack.h"
#include "tests/support/png_read.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

constexpr int kX = 8, kY = 4, kZ = 2;

bool InBlock(int x, int y) { return x >= 6 && y <= 1; }

// 255 in the cells of high x and low y, through every z; 0 elsewhere.
std::string BlockText() {
  std::string text =
      std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kZ) + "\n";
  for (int z = 0; z < kZ; ++z) {
    for (int y = 0; y < kY; ++y) {
      for (int x = 0; x < kX; ++x)
        text += (x > 0 ? "," : "") + std::string(InBlock(x, y) ? "255" : "0");
      text += "\n";
    }
  }
  return text;
}

// Where the panels of a volume of these sizes lie, as the preview lays them out.
std::vector<picture::Panel> PanelsOfTheBlock() {
  Volume cells(CellDepth::k8);
  cells.Resize(kX, kY, kZ);
  return picture::DrawProjections(cells).panels;
}

class PreviewPng : public ::testing::TestWithParam<const char*> {};

TEST_P(PreviewPng, ABlockAtHighXAndLowYLightsTheLowerRightOfTheZPanelOnly) {
  const test::TemporaryFolder folder;
  folder.Write("block.txt", BlockText());
  const std::string command = std::string(GetParam()) == "df3"
                                  ? "$CLI convert block.txt && $CLI preview block.df3 -o p.png"
                                  : "$CLI preview block.txt -o p.png";
  const test::CliRun run = test::RunInFolder(command, folder.Path());
  ASSERT_EQ(run.exitStatus, 0);
  ASSERT_EQ(run.stderrLines, std::vector<std::string>{});
  const std::optional<test::Image> png = test::ReadPng(folder.Path() / "p.png");
  ASSERT_TRUE(png);

  const std::vector<picture::Panel> panels = PanelsOfTheBlock();
  ASSERT_EQ(panels.size(), 3u);
  const picture::Panel& z = panels[0];
  ASSERT_EQ(z.title, "along z");
  ASSERT_LE(panels[2].left + panels[2].width, png->width);
  const int cell = z.width / kX;
  ASSERT_EQ(z.height, kY * cell);
  // Row 0 of the panel is the top, so y = 0 is its bottom row of cells.
  for (int y = 0; y < kY; ++y) {
    for (int x = 0; x < kX; ++x) {
      const int left = z.left + x * cell, top = z.top + (kY - 1 - y) * cell;
      const int brightest = png->Brightest(left, top, left + cell, top + cell);
      EXPECT_EQ(brightest, InBlock(x, y) ? 255 : 0) << "cell " << x << ", " << y;
      if (InBlock(x, y)) {
        EXPECT_EQ(png->Darkest(left, top, left + cell, top + cell), 255)
            << "cell " << x << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PreviewPng, ::testing::Values("text", "df3"));

// Each slice of a folder of images is shown as an image viewer shows the image: its top row at
// the top, its left column at the left, the slices in the natural order of their names.
TEST(PreviewImageStack, ShowsEachSliceUpright) {
  const test::TemporaryFolder folder;
  std::filesystem::create_directory(folder.Path() / "scan");
  test::WriteAsymmetricStack(folder.Path() / "scan");
  const test::CliRun run = test::RunInFolder("$CLI preview scan --slices -o p.png", folder.Path());
  ASSERT_EQ(run.exitStatus, 0);
  ASSERT_EQ(run.stderrLines, std::vector<std::string>{});
  const std::optional<test::Image> png = test::ReadPng(folder.Path() / "p.png");
  ASSERT_TRUE(png);

  Volume cells(CellDepth::k8);
  ASSERT_TRUE(cells.Resize(test::kStackWidth, test::kStackHeight, test::kStackSlices));
  const std::vector<picture::Panel> panels = picture::DrawSlices(cells, 0).panels;
  ASSERT_EQ(panels.size(), static_cast<std::size_t>(test::kStackSlices));
  for (int z = 0; z < test::kStackSlices; ++z) {
    const picture::Panel& panel = panels[static_cast<std::size_t>(z)];
    const int cell = panel.width / test::kStackWidth;
    ASSERT_EQ(panel.height, test::kStackHeight * cell);
    for (int row = 0; row < test::kStackHeight; ++row) {
      for (int x = 0; x < test::kStackWidth; ++x) {
        const int left = panel.left + x * cell, top = panel.top + row * cell;
        EXPECT_EQ(png->Brightest(left, top, left + cell, top + cell),
                  test::IsLit(x, row, z) ? 255 : 0)
            << "slice " << z << ", pixel " << x << ", row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace voxloom
