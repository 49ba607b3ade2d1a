#include "core/density_scene.h"

#include <gtest/gtest.h>

#include <string>

namespace voxloom {
namespace {

SceneSettings Settings(std::string name, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::int32_t border = 0) {
  SceneSettings settings;
  settings.densityFile = std::move(name);
  settings.sizes = {x, y, z};
  settings.border = border;
  return settings;
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(MakeScene, NamesTheFileAndShapesTheBoxByTheData) {
  const SceneResult scene = MakeScene(Settings("data/cloud.df3", 64, 32, 16));
  ASSERT_TRUE(scene.ok) << scene.reason;
  EXPECT_TRUE(scene.reason.empty());
  const std::string& text = scene.text;
  EXPECT_TRUE(Holds(text, "//   povray +I<this file>\n"));
  EXPECT_TRUE(Holds(text, "#version 3.7;"));
  EXPECT_TRUE(Holds(text, "density_file df3 \"data/cloud.df3\" interpolate 1\n"));
  EXPECT_TRUE(Holds(text, "#declare DataCells = <64, 32, 16>;\n"));
  EXPECT_TRUE(Holds(text, "#declare Border = 0;\n"));
  EXPECT_TRUE(Holds(text, "hollow\n"));
  EXPECT_TRUE(Holds(text, "camera {"));
  EXPECT_TRUE(Holds(text, "light_source {"));
  EXPECT_TRUE(Holds(text, "color_map {"));
  EXPECT_TRUE(Holds(text, "#declare Emission = 1;"));
}

TEST(MakeScene, ABorderLeavesTheDataSizesAndGrowsTheBox) {
  SceneSettings settings = Settings("cloud.df3", 66, 34, 18, 1);
  settings.sceneFile = "cloud.pov";
  const SceneResult scene = MakeScene(settings);
  ASSERT_TRUE(scene.ok) << scene.reason;
  EXPECT_TRUE(Holds(scene.text, "#declare DataCells = <64, 32, 16>;\n"));
  EXPECT_TRUE(Holds(scene.text, "#declare Border = 1;\n"));
  EXPECT_TRUE(Holds(scene.text, "//   povray +Icloud.pov\n"));
  EXPECT_TRUE(Holds(scene.text, "scale (DataCells + 2 * Border) * CellSize\n"));
}

TEST(MakeScene, EscapesBackslashes) {
  const SceneResult scene = MakeScene(Settings("odd\\name.df3", 1, 1, 1));
  ASSERT_TRUE(scene.ok);
  EXPECT_TRUE(Holds(scene.text, "density_file df3 \"odd\\\\name.df3\""));
}

struct RefusalCase {
  const char* name;
  SceneSettings settings;
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class MakeSceneRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MakeSceneRefusals, SayWhy) {
  const SceneResult scene = MakeScene(GetParam().settings);
  EXPECT_FALSE(scene.ok);
  EXPECT_EQ(scene.reason, GetParam().reason);
  EXPECT_TRUE(scene.text.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MakeSceneRefusals,
    ::testing::Values(
        RefusalCase{"no_cells", Settings("a.df3", 0, 5, 5), "the volume has no cells to show"},
        RefusalCase{"border_eats_the_data", Settings("a.df3", 4, 2, 4, 1),
                    "a border of 1 cell leaves no data inside 4 x 2 x 4 cells"},
        RefusalCase{"negative_border", Settings("a.df3", 4, 4, 4, -1),
                    "a border of -1 cells leaves no data inside 4 x 4 x 4 cells"},
        RefusalCase{"double_quote", Settings("a\"b.df3", 2, 2, 2),
                    "POV-Ray cannot name the file \"a\"b.df3\": a scene's file names must be "
                    "plain ASCII without double quotes"},
        RefusalCase{"non_ascii", Settings("\xc3\xbc.df3", 2, 2, 2),
                    "POV-Ray cannot name the file \"\xc3\xbc.df3\": a scene's file names must "
                    "be plain ASCII without double quotes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voxloom
