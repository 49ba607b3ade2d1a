/*
 * Checks the POV-Ray scene text that MakeScene writes for a df3 density file, and the light survey
 * behind its emission. SceneSurvey takes bands of rows through Add, and Finish returns a
 * SceneLight with the brightest line of sight along z. SceneSettings carries such a light into
 * MakeScene together with sizes, border, place and frames, and the result holds either a text or
 * the reason for a refusal. The scene tests look for fragments, so the wording around them can
 * change, but the spacing and line breaks inside them cannot.
 */
#include "core/analysis/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace voxloom {
namespace {

SceneSettings Settings(std::string name, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::int32_t border = 0) {
  SceneSettings settings;
  settings.densityFile = std::move(name);
  // These sizes count the border cells on both sides, so the data measures size - 2 * border along
  // each axis.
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
  // No scene file is set in these settings, so the command shows a placeholder instead of a name.
  EXPECT_TRUE(Holds(text, "//   povray +I<this file>\n"));
  EXPECT_TRUE(Holds(text, "#version 3.7;"));
  EXPECT_TRUE(Holds(text, "#declare DensityFile = \"data/cloud.df3\";\n"));
  EXPECT_TRUE(Holds(text, "density_file df3 DensityFile interpolate 1\n"));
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
  // Along x, 66 - 2 * 1 leaves 64 data cells; the scale below adds the border back, so the box
  // covers the whole file.
  EXPECT_TRUE(Holds(scene.text, "#declare DataCells = <64, 32, 16>;\n"));
  EXPECT_TRUE(Holds(scene.text, "#declare Border = 1;\n"));
  EXPECT_TRUE(Holds(scene.text, "//   povray +Icloud.pov\n"));
  EXPECT_TRUE(Holds(scene.text, "scale (DataCells + 2 * Border) * CellSize\n"));
}

// POV-Ray reads a declared string with its escapes: a backslash and a double quote are written
// with theirs.
// A grid's place in its world: the box is scaled and moved there, with the camera before it.
TEST(MakeScene, APlacePutsTheBoxAtItsCorners) {
  SceneSettings settings = Settings("smoke.df3", 40, 20, 10, 1);
  // The two corners bound the data without its border. Along x, the 38 data cells span 2.25 - -1.5
  // = 3.75 units.
  settings.place = ScenePlace{{-1.5, 0.25, 10}, {2.25, 2, 11}};
  const SceneResult scene = MakeScene(settings);
  ASSERT_TRUE(scene.ok) << scene.reason;
  const std::string& text = scene.text;
  EXPECT_TRUE(Holds(text, "#declare DataMin = <-1.5, 0.25, 10>;\n"));
  EXPECT_TRUE(Holds(text, "#declare DataMax = <2.25, 2, 11>;\n"));
  EXPECT_TRUE(Holds(text, "#declare CellSize = (DataMax - DataMin) / DataCells;\n"));
  EXPECT_TRUE(Holds(text, "  location Centre - <0, 0, 3 * Reach>\n  look_at Centre\n"));
  EXPECT_TRUE(Holds(text, "emission Emission / (DataCells.z * CellSize.z)\n"));
  // The box has to start one border cell before DataMin, or the data inside it would sit one cell
  // too far along each axis.
  EXPECT_TRUE(Holds(text, "  scale (DataCells + 2 * Border) * CellSize\n"
                          "  translate DataMin - Border * CellSize\n}\n"));
  EXPECT_FALSE(Holds(text, "translate -0.5"));
}

TEST(MakeScene, EscapesBackslashesAndQuotes) {
  const SceneResult scene = MakeScene(Settings("odd\\na\"me.df3", 1, 1, 1));
  ASSERT_TRUE(scene.ok);
  // The name holds one backslash and one quote. Written bare, the backslash and the n after it
  // would be read as a line break, and the quote would end the string early.
  EXPECT_TRUE(Holds(scene.text, "#declare DensityFile = \"odd\\\\na\\\"me.df3\";\n"));
}

// The emission brings the brightest line of sight to full brightness: the data's depth over
// that line's sum of brightness, with three significant digits.
TEST(MakeScene, ChoosesTheEmissionFromTheBrightestLineOfSight) {
  SceneSettings settings = Settings("a.df3", 10, 10, 12, 1);
  // The sizes give 12 - 2 * 1 = 10 data layers, and 10 / 2.5 is the emission of 4.00 below.
  settings.light = {2.5, 3, 4, 0, false};
  const SceneResult scene = MakeScene(settings);
  ASSERT_TRUE(scene.ok);
  EXPECT_TRUE(Holds(scene.text, "(through the cells x = 3, y = 4)"));
  EXPECT_TRUE(Holds(scene.text, "#declare Emission = 4.00;\n"));
  settings.light.brightest = 0.0031;
  // 10 / 0.0031 is 3225.8, which is written as a whole number: the three digits are a minimum, and
  // the integer part is not cut down to them.
  EXPECT_TRUE(Holds(MakeScene(settings).text, "#declare Emission = 3226;\n"));
}

TEST(MakeScene, ASequencePicksEachFrameFromTheFrameNumber) {
  SceneSettings settings = Settings("frames/f%04d.df3", 8, 8, 8);
  // Name before the number, name after it, digits, zero padding, first frame and last frame.
  settings.frames = SceneFrames{"frames/f", ".df3", 4, true, 1, 200};
  settings.sceneFile = "anim.pov";
  settings.light = {4, 1, 2, 17, false};
  const SceneResult scene = MakeScene(settings);
  ASSERT_TRUE(scene.ok) << scene.reason;
  EXPECT_TRUE(Holds(scene.text, "//   povray +Ianim.pov +KFI1 +KFF200\n"));
  // Without an animation clock the scene falls back to the first frame, so a plain render still
  // finds a file.
  EXPECT_TRUE(Holds(scene.text, "#declare Frame = (clock_on ? frame_number : 1);\n"));
  // A negative length makes POV-Ray's str pad with zeros: frame 1 becomes frames/f0001.df3. The
  // positive length further down pads with spaces.
  EXPECT_TRUE(Holds(scene.text,
                    "#declare DensityFile = concat(\"frames/f\", str(Frame, -4, 0), \".df3\");"));
  EXPECT_TRUE(Holds(scene.text, "x = 1, y = 2 of frame 17"));
  settings.frames = SceneFrames{"f", "", 3, false, 0, 9};
  EXPECT_TRUE(Holds(MakeScene(settings).text, "concat(\"f\", str(Frame, 3, 0), \"\")"));
}

// The survey's light does not depend on how the cells are banded: lines of sight run along z
// through every band's rows.
TEST(SceneSurvey, FindsTheBrightestLineOfSightAndDataOnAFace) {
  // 3 x 3 x 2 cells: 255 twice along the line x = 1, y = 1, nothing on a face.
  std::vector<std::uint8_t> cells(18, 0);
  // Index 4 is x + 3 * y at (1, 1) in the first layer, and 13 is the same place 9 cells on, in the
  // second.
  cells[4] = cells[13] = 255;
  const auto survey = [&](std::int32_t bandRows) {
    SceneSurvey gathered;
    for (std::int32_t y0 = 0; y0 < 3; y0 += bandRows) {
      // The last band may be shorter: bands of 2 rows split the 3 rows into 2 and 1.
      const std::int32_t rows = std::min(bandRows, 3 - y0);
      for (std::int32_t z = 0; z < 2; ++z) {
        // A layer takes 9 bytes and a row 3, so the offset leads to row y0 of layer z.
        const std::span<const std::uint8_t> band(cells.data() + 9 * z + 3 * y0, 3 * rows);
        gathered.Add({Df3Rows{3, rows, 1, 1, band}, {3, 3, 2}, y0, z});
      }
    }
    return gathered.Finish();
  };
  // One row at a time, an uneven split, and whole layers.
  for (const std::int32_t rows : {1, 2, 3}) {
    SCOPED_TRACE(rows);
    const SceneLight light = survey(rows);
    // Each full cell counts as 255 / 255 = 1, so the line's two cells add up to 2.
    EXPECT_DOUBLE_EQ(light.brightest, 2.0);
    EXPECT_EQ(light.x, 1);
    EXPECT_EQ(light.y, 1);
    // Both layers are faces along z.
    EXPECT_TRUE(light.touchesFace);
  }
}

TEST(SceneSurvey, DataInsideEveryFaceTouchesNone) {
  // 3 x 3 x 3 cells with one full cell in the middle, of 16 bits: brightness 1.
  std::vector<std::uint8_t> cells(54, 0);
  // The middle cell has index 1 + 3 + 9 = 13, and at two bytes a cell it fills bytes 26 and 27.
  cells[26] = cells[27] = 0xff;
  SceneSurvey survey;
  for (std::int32_t z = 0; z < 3; ++z) {
    survey.Add({Df3Rows{3, 3, 1, 2, std::span(cells).subspan(18 * z, 18)}, {3, 3, 3}, 0, z});
  }
  const SceneLight light = survey.Finish();
  EXPECT_DOUBLE_EQ(light.brightest, 1.0);
  EXPECT_FALSE(light.touchesFace);
}

TEST(SceneLight, MergeKeepsTheBrighterLineAndAnyFace) {
  SceneLight a{2, 1, 1, 1, true};
  // The brighter light brings its position and frame along, while touchesFace stays true once
  // either side has it.
  a.Merge({3, 4, 5, 2, false});
  EXPECT_EQ(a.brightest, 3);
  EXPECT_EQ(a.frame, 2);
  EXPECT_TRUE(a.touchesFace);
  // A dimmer light must not replace the frame already found.
  a.Merge({1, 0, 0, 3, false});
  EXPECT_EQ(a.frame, 2);
}

struct RefusalCase {
  const char* name;
  SceneSettings settings;
  const char* reason;
};

// GoogleTest picks this up to show a failing case by its name instead of dumping the bytes of the
// struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class MakeSceneRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MakeSceneRefusals, SayWhy) {
  const SceneResult scene = MakeScene(GetParam().settings);
  EXPECT_FALSE(scene.ok);
  EXPECT_EQ(scene.reason, GetParam().reason);
  // A refusal leaves no partial scene that a caller could write out by mistake.
  EXPECT_TRUE(scene.text.empty());
}

// In the border case only y runs out, as 2 - 2 * 1 is 0, and that is enough to refuse. The reasons
// quote file names raw, line break included.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MakeSceneRefusals,
    ::testing::Values(
        RefusalCase{"no_cells", Settings("a.df3", 0, 5, 5), "the volume has no cells to show"},
        RefusalCase{"border_eats_the_data", Settings("a.df3", 4, 2, 4, 1),
                    "a border of 1 cell leaves no data inside 4 x 2 x 4 cells"},
        RefusalCase{"negative_border", Settings("a.df3", 4, 4, 4, -1),
                    "a border of -1 cells leaves no data inside 4 x 4 x 4 cells"},
        RefusalCase{"control_character", Settings("a\nb.df3", 2, 2, 2),
                    "POV-Ray cannot name the file \"a\nb.df3\": a scene's file names must be "
                    "plain ASCII without control characters"},
        RefusalCase{"non_ascii", Settings("\xc3\xbc.df3", 2, 2, 2),
                    "POV-Ray cannot name the file \"\xc3\xbc.df3\": a scene's file names must "
                    "be plain ASCII without control characters"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voxloom
