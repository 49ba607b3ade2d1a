#include "core/analysis/projection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/example_volume.h"

namespace voxloom {
namespace {

using Values = std::vector<std::uint32_t>;

// A 3 x 2 x 2 volume whose cell (x, y, z) holds 1 + x + 3y + 6z, except that cell (2, 0, 1)
// holds 200: high x, low y, far z.
struct Fixture {
  std::vector<std::uint8_t> cells;
  Volume view;

  Fixture() {
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
          cells.push_back(static_cast<std::uint8_t>(1 + x + 3 * y + 6 * z));
    cells[2 + 3 * (0 + 2 * 1)] = 200;
    view = test::VolumeOfBytes(3, 2, 2, 1, cells);
  }
};

struct ProjectionCase {
  const char* name;
  ProjectionAxis axis;
  int width, height;
  Values values;  // rows from the top
};

void PrintTo(const ProjectionCase& c, std::ostream* out) { *out << c.name; }

class ProjectMaximumAlong : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectMaximumAlong, ShowsTheLargestCellBehindEachPixelAsSeen) {
  const ProjectionCase& c = GetParam();
  const Fixture f;
  const DensityImage image = ProjectMaximum(f.view, c.axis);
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(image.fullScale, 255u);
  EXPECT_EQ(image.values, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, ProjectMaximumAlong,
    ::testing::Values(
        // x to the right, y up: the top row is y = 1 (the z = 1 layer wins), the bottom row
        // y = 0 with the bright cell at the right.
        ProjectionCase{"ZWithXRightAndYUp", ProjectionAxis::kZ, 3, 2, {10, 11, 12, 7, 8, 200}},
        // x to the right, z up.
        ProjectionCase{"YWithXRightAndZUp", ProjectionAxis::kY, 3, 2, {10, 11, 200, 4, 5, 6}},
        // z to the right, y up.
        ProjectionCase{"XWithZRightAndYUp", ProjectionAxis::kX, 2, 2, {6, 12, 3, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectMaximum, NoCellsGiveNoPixels) {
  const DensityImage image =
      ProjectMaximum(test::VolumeOfBytes(65535, 65535, 0, 4, {}), ProjectionAxis::kZ);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_TRUE(image.values.empty());
  EXPECT_EQ(image.fullScale, 4294967295u);
}

TEST(SliceZ, ShowsOneLayerAsTheZProjectionDoes) {
  const Fixture f;
  EXPECT_EQ(SliceZ(f.view, 0).values, (Values{4, 5, 6, 1, 2, 3}));
  EXPECT_EQ(SliceZ(f.view, 1).values, (Values{10, 11, 12, 7, 8, 200}));
}

TEST(ChooseSlices, SpreadsTheWantedLayersFromFirstToLast) {
  using Layers = std::vector<std::int32_t>;
  EXPECT_EQ(ChooseSlices(4, 0), (Layers{0, 1, 2, 3}));
  EXPECT_EQ(ChooseSlices(4, 9), (Layers{0, 1, 2, 3}));
  EXPECT_EQ(ChooseSlices(10, 4), (Layers{0, 3, 6, 9}));
  EXPECT_EQ(ChooseSlices(100, 3), (Layers{0, 50, 99}));
  EXPECT_EQ(ChooseSlices(5, 4), (Layers{0, 1, 3, 4}));
  EXPECT_EQ(ChooseSlices(9, 1), (Layers{4}));
  EXPECT_EQ(ChooseSlices(0, 3), Layers{});
}

}  // namespace
}  // namespace voxloom
