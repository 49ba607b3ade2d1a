#include "cli/picture/preview_picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/picture/png_file.h"
#include "core/save/save.h"
#include "tests/support/png_read.h"
#include "tests/support/example_volume.h"
#include "tests/support/test_files.h"

namespace voxloom::picture {
namespace {

// 8 x 4 x 2 cells, 255 in the block x >= 6, y <= 1 of both layers and 0 elsewhere.
struct BlockVolume {
  std::vector<std::uint8_t> cells;
  Volume view;
  BlockVolume() : cells(8 * 4 * 2, 0) {
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 6; x < 8; ++x) cells[x + 8 * (y + 4 * z)] = 255;
    view = test::VolumeOfBytes(8, 4, 2, 1, cells);
  }
};

// The brightest channel of any pixel in the rectangle.
int Brightest(const RgbPicture& picture, int left, int top, int width, int height) {
  int brightest = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      for (const std::uint8_t channel : picture.At(x, y))
        brightest = std::max<int>(brightest, channel);
  return brightest;
}

TEST(DrawProjections, ThreeLabelledPanelsSideBySide) {
  const BlockVolume volume;
  const PreviewResult preview = DrawProjections(volume.view);
  ASSERT_TRUE(preview.ok) << preview.reason;
  EXPECT_EQ(preview.scale, 32);
  ASSERT_EQ(preview.panels.size(), 3u);
  EXPECT_EQ(preview.panels[0].title, "along z");
  EXPECT_EQ(preview.panels[1].title, "along y");
  EXPECT_EQ(preview.panels[2].title, "along x");
  // Along z: x 8 cells wide, y 4 high; along y: x by z; along x: z by y.
  EXPECT_EQ(preview.panels[0].width, 256);
  EXPECT_EQ(preview.panels[0].height, 128);
  EXPECT_EQ(preview.panels[1].width, 256);
  EXPECT_EQ(preview.panels[1].height, 64);
  EXPECT_EQ(preview.panels[2].width, 64);
  EXPECT_EQ(preview.panels[2].height, 128);
  EXPECT_LT(preview.panels[0].left + preview.panels[0].width, preview.panels[1].left);
  EXPECT_LT(preview.panels[1].left + preview.panels[1].width, preview.panels[2].left);

  const RgbPicture& picture = *preview.picture;
  const Panel& z = preview.panels[0];
  // The block is the lower right quarter of the z panel: white there, black elsewhere.
  EXPECT_EQ(picture.At(z.left + z.width - 1, z.top + z.height - 1), (Colour{255, 255, 255}));
  EXPECT_EQ(picture.At(z.left + 3 * z.width / 4, z.top + z.height / 2), (Colour{255, 255, 255}));
  EXPECT_EQ(Brightest(picture, z.left, z.top, z.width, z.height / 2), 0);
  EXPECT_EQ(Brightest(picture, z.left, z.top, 3 * z.width / 4, z.height), 0);
  // Titles are written above each panel.
  for (const Panel& panel : preview.panels) {
    EXPECT_GT(Brightest(picture, panel.left - 40, panel.top - 30, panel.width, 28), 200)
        << panel.title;
  }
}

TEST(DrawSlices, EveryLayerOrTheChosenOnes) {
  std::vector<std::uint8_t> cells(2 * 2 * 5);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i * 10);
  const Volume view = test::VolumeOfBytes(2, 2, 5, 1, cells);
  const PreviewResult all = DrawSlices(view, 0);
  ASSERT_TRUE(all.ok) << all.reason;
  ASSERT_EQ(all.panels.size(), 5u);
  EXPECT_EQ(all.panels[4].title, "z = 4");
  // Three columns: the fourth slice starts the second row.
  EXPECT_EQ(all.panels[3].left, all.panels[0].left);
  EXPECT_GT(all.panels[3].top, all.panels[0].top);
  // Cell (1, 0) of layer 4, value 170, lies at the lower right of its panel.
  const Panel& last = all.panels[4];
  EXPECT_EQ(all.picture->At(last.left + last.width - 1, last.top + last.height - 1),
            (Colour{170, 170, 170}));

  const PreviewResult two = DrawSlices(view, 2);
  ASSERT_TRUE(two.ok);
  ASSERT_EQ(two.panels.size(), 2u);
  EXPECT_EQ(two.panels[0].title, "z = 0");
  EXPECT_EQ(two.panels[1].title, "z = 4");
}

TEST(DrawProjections, GreyLevelsFollowTheDepthsFullScale) {
  const std::vector<std::uint8_t> cells{0x80, 0x00};  // one 16-bit cell, about half of 65535
  const PreviewResult preview = DrawProjections(test::VolumeOfBytes(1, 1, 1, 2, cells));
  ASSERT_TRUE(preview.ok);
  const Panel& z = preview.panels[0];
  EXPECT_EQ(preview.picture->At(z.left, z.top), (Colour{128, 128, 128}));
}

TEST(DrawProjections, RefusesNoCellsAndHugePictures) {
  const PreviewResult empty = DrawProjections(test::VolumeOfBytes(0, 3, 3, 1, {}));
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.reason, "the volume has no cells to show");
  EXPECT_FALSE(empty.picture);

  // 16384 x 16384 x 1 cells: the z panel alone passes the pixel cap. The cells are never
  // read, so the volume's untouched zero pages cost no memory.
  Volume block(CellDepth::k8);
  ASSERT_TRUE(block.Resize(16384, 16384, 1));
  const PreviewResult huge = DrawProjections(block);
  EXPECT_FALSE(huge.ok);
  EXPECT_NE(huge.reason.find("a preview draws"), std::string::npos) << huge.reason;
}

TEST(EncodePng, DecodesToThePictureDrawn) {
  const BlockVolume volume;
  const PreviewResult preview = DrawProjections(volume.view);
  ASSERT_TRUE(preview.ok);
  const PngFile png =
      EncodePng(preview.picture->Width(), preview.picture->Height(), preview.picture->Bytes());
  ASSERT_TRUE(png.ok) << png.reason;
  const test::TemporaryFolder folder;
  const auto path = folder.Path() / "preview.png";
  ASSERT_TRUE(SaveFile(path, png.Contents()).ok());
  const std::optional<test::Image> decoded = test::ReadPng(path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, preview.picture->Width());
  EXPECT_EQ(decoded->height, preview.picture->Height());
  EXPECT_EQ(decoded->rgb, preview.picture->Bytes());
}

TEST(EncodePng, RefusesPixelsThatDoNotMatchTheSize) {
  const std::vector<std::uint8_t> rgb(2 * 3 * 3, 0);
  for (const auto& [width, height] : {std::pair{2, 2}, std::pair{0, 3}, std::pair{3, -2}}) {
    const PngFile png = EncodePng(width, height, rgb);
    EXPECT_FALSE(png.ok) << width << " x " << height;
    EXPECT_EQ(png.reason, "the picture's pixels do not match its size");
    EXPECT_TRUE(png.bytes.empty());
  }
}

}  // namespace
}  // namespace voxloom::picture
