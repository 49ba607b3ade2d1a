/*
 * Writes a POV-Ray scene that shows a df3 density file as glowing media, and measures the data to
 * choose how strongly it glows. SceneSurvey takes the volume in bands of rows, sums the colour
 * map's brightness along the lines of sight in z and keeps the brightest one in a SceneLight;
 * Merge joins two such results. MakeScene checks the settings with SceneProblem, then builds the
 * scene as text, with the emission derived from the SceneLight in its settings. The survey and the
 * text share kColourMap, so the measured brightness is that of the colours the scene declares.
 */
#include "core/analysis/scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace voxloom {
namespace {

// The colour map every scene starts with, from density 0 to density 1.
struct ColourEntry {
  double density;
  std::array<double, 3> rgb;
};
// Densities must rise from 0 to 1, since Brightness divides by the gap between neighbours. The
// first entry must stay black, because AddRow skips zero cells as adding nothing, and the numbers
// must fit one decimal, which is all MakeScene prints.
constexpr std::array<ColourEntry, 4> kColourMap{{
    {0.0, {0.0, 0.0, 0.0}},
    {0.3, {0.1, 0.2, 0.9}},
    {0.7, {1.0, 0.5, 0.1}},
    {1.0, {1.0, 1.0, 0.9}},
}};

// The colour map's brightest channel at a density, as POV-Ray blends between its entries.
double Brightness(double density) {
  for (std::size_t i = 1; i < kColourMap.size(); ++i) {
    const ColourEntry& low = kColourMap[i - 1];
    const ColourEntry& high = kColourMap[i];
    if (density > high.density) continue;
    const double t = (density - low.density) / (high.density - low.density);
    double brightest = 0;
    for (int c = 0; c < 3; ++c) {
      // Channels are blended before the largest is taken: at density 0.5, t is 0.5 and the colour
      // 0.55, 0.35, 0.5, so the result is 0.55, not the mean 0.95 of the two entries' own maxima.
      brightest = std::max(brightest, low.rgb[c] + t * (high.rgb[c] - low.rgb[c]));
    }
    return brightest;
  }
  return *std::max_element(kColourMap.back().rgb.begin(), kColourMap.back().rgb.end());
}

std::string Decimal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Three significant digits, never in exponent form, which POV-Ray's older readers refuse.
std::string Significant(double value) {
  // 12.34 has magnitude 1 and prints as 12.3; 0.01234 has magnitude -2 and prints as 0.0123. From
  // 1000 up the whole part is printed in full, so 1234 stays 1234. Zero takes magnitude 0, as it
  // has no logarithm.
  const int magnitude = value > 0 ? static_cast<int>(std::floor(std::log10(value))) : 0;
  return Decimal(value, std::max(0, 2 - magnitude));
}

// POV-Ray takes a string in a #declare with its escapes, as C does, and turns every other
// control character and every non-ASCII byte into a space, so a name with those would send
// it to another file; a backslash and a double quote are carried by their escapes.
bool NameablePath(const std::string& name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) return false;
  }
  return !name.empty();
}

std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// The shortest decimal that reads back as value, never in exponent form.
std::string Exact(double value) {
  // The longest doubles in fixed notation take a little over 300 characters, so to_chars does not
  // run out of room.
  char text[512];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

std::string Vector(const std::array<double, 3>& v) {
  return "<" + Exact(v[0]) + ", " + Exact(v[1]) + ", " + Exact(v[2]) + ">";
}

std::string Vector(const std::array<std::int32_t, 3>& v) {
  return "<" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
         ">";
}

SceneResult Refused(std::string reason) { return {false, std::move(reason), {}}; }

// Text as comment lines of at most 92 characters, broken between words.
std::string Comment(const std::string& text) {
  constexpr std::size_t kWidth = 92;
  std::string lines, line = "//";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // A size of 2 is the bare "//", where the next word goes in whatever its length: a word longer
    // than the width gets a line to itself instead of being split.
    if (line.size() > 2 && line.size() + 1 + word.size() > kWidth) {
      lines += line + "\n";
      line = "//";
    }
    line += " " + word;
    at = end + 1;
  }
  return lines + line + "\n";
}

template <int kBytes>
std::uint32_t CellValue(const std::uint8_t* cell) {
  std::uint32_t value = 0;
  for (int i = 0; i < kBytes; ++i) value = (value << 8) | cell[i];
  return value;
}

// Adds the brightness of one row of cells to the sums of their lines of sight, `table` giving
// it for depths of up to 16 bits; true when any cell holds density. Runs of empty cells, the
// most of many volumes, are passed over eight bytes at a time.
template <int kBytes>
bool AddRow(const std::uint8_t* cells, std::int32_t count, double* sums,
            const std::vector<double>& table, double full) {
  bool any = false;
  const std::size_t bytes = static_cast<std::size_t>(count) * kBytes;
  std::size_t at = 0;
  while (at < bytes) {
    // memcpy reads the word at any alignment, and a test for zero does not depend on byte order.
    // Eight is a multiple of 1, 2 and 4, so at stays on a cell boundary; the last bytes of a row,
    // when fewer than eight, go cell by cell.
    if (std::uint64_t word = 0; at + 8 <= bytes && (std::memcpy(&word, cells + at, 8), word == 0)) {
      at += 8;
      continue;
    }
    const std::uint32_t value = CellValue<kBytes>(cells + at);
    if (value != 0) {
      // at / kBytes is the cell's x. Four-byte cells have too many possible values for a table, so
      // their brightness is worked out cell by cell.
      sums[at / kBytes] += kBytes <= 2 ? table[value] : Brightness(value / full);
      any = true;
    }
    at += kBytes;
  }
  return any;
}

}  // namespace

std::string SceneProblem(const SceneSettings& settings) {
  const auto& sizes = settings.sizes;
  if (sizes[0] <= 0 || sizes[1] <= 0 || sizes[2] <= 0) return "the volume has no cells to show";
  const std::int32_t border = settings.border;
  for (int i = 0; i < 3; ++i) {
    // The border is taken off both ends of an axis: 10 cells with a border of 4 leave 2, with a
    // border of 5 none.
    if (border < 0 || sizes[i] - 2 * border <= 0) {
      return "a border of " + std::to_string(border) + (border == 1 ? " cell" : " cells") +
             " leaves no data inside " + std::to_string(sizes[0]) + " x " +
             std::to_string(sizes[1]) + " x " + std::to_string(sizes[2]) + " cells";
    }
  }
  const std::optional<SceneFrames>& frames = settings.frames;
  // The "0" takes the place of the frame number's digits, so a file name made of the number alone
  // passes the test for emptiness.
  if (!NameablePath(settings.densityFile) ||
      (frames && !NameablePath(frames->before + frames->after + "0"))) {
    return "POV-Ray cannot name the file \"" + settings.densityFile +
           "\": a scene's file names must be plain ASCII without control characters";
  }
  return {};
}

SceneResult MakeScene(const SceneSettings& settings) {
  if (std::string problem = SceneProblem(settings); !problem.empty()) {
    return Refused(std::move(problem));
  }
  const auto& sizes = settings.sizes;
  const std::int32_t border = settings.border;
  // The cells inside the border. SceneProblem has refused counts below 1, so the scene's divisions
  // by DataCells have no zero divisor.
  const std::array<std::int32_t, 3> data = {sizes[0] - 2 * border, sizes[1] - 2 * border,
                                            sizes[2] - 2 * border};
  const std::optional<SceneFrames>& frames = settings.frames;

  // A name a shell or POV-Ray's options could misread is left out of the hint.
  const bool plainSceneName = NameablePath(settings.sceneFile) &&
                              settings.sceneFile.find_first_of("\"\\") == std::string::npos;
  const std::string renderName = plainSceneName ? settings.sceneFile : "<this file>";
  const std::string cells = std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) + " x " +
                            std::to_string(sizes[2]) + " cells" +
                            (settings.bits > 0 ? " of " + std::to_string(settings.bits) + " bits"
                                               : " of several depths");
  std::string text;
  std::string densityFile;
  if (frames) {
    const std::string first = std::to_string(frames->first);
    const std::string last = std::to_string(frames->last);
    // The command is added outside Comment, which could break it in two.
    text += Comment("A POV-Ray 3.7 scene for the density files \"" + settings.densityFile +
                    "\", frames " + first + " to " + last + ": " + cells +
                    ". Render its frames from the folder it is in, where POV-Ray looks for the "
                    "density files:") +
            "//   povray +I" + renderName + " +KFI" + first + " +KFF" + last + "\n";
    // frames->zeros puts a minus sign before the width, which makes POV-Ray's str() pad with
    // zeros: with a width of 4, frame 7 becomes 0007.
    densityFile =
        "// POV-Ray's frame_number picks each frame's file; a picture rendered without +KFI and\n"
        "// +KFF shows the first frame.\n"
        "#declare Frame = (clock_on ? frame_number : " + first + ");\n"
        "#declare DensityFile = concat(" + Quoted(frames->before) + ", str(Frame, " +
        (frames->zeros ? "-" : "") + std::to_string(frames->width) + ", 0), " +
        Quoted(frames->after) + ");\n";
  } else {
    text += "// A POV-Ray 3.7 scene for the density file \"" + settings.densityFile + "\": " +
            cells +
            ".\n"
            "// Render it from the folder it is in, where POV-Ray looks for the density file:\n"
            "//   povray +I" + renderName + "\n";
    densityFile = "#declare DensityFile = " + Quoted(settings.densityFile) + ";\n";
  }

  const std::optional<ScenePlace>& place = settings.place;
  // CellSize is a vector in the first form, with a size for each axis, and a plain number in the
  // second, so the media further down takes CellSize.z or CellSize to match. In the second form
  // 200 x 100 x 50 data cells get a size of 1 / 200. Centre and Reach exist only in the first.
  const std::string cellSize =
      place ? "// Where the data lies in the world of the grid it was converted from: its outer\n"
              "// corners, whatever the border. Each cell's size follows from them.\n"
              "#declare DataMin = " + Vector(place->min) + ";\n"
              "#declare DataMax = " + Vector(place->max) + ";\n"
              "#declare CellSize = (DataMax - DataMin) / DataCells;\n"
              "#declare Centre = (DataMin + DataMax) / 2;\n"
              "#declare Reach = max(DataMax.x - DataMin.x, DataMax.y - DataMin.y, "
              "DataMax.z - DataMin.z);\n"
            : "// Cells are cubes; the data's longest side is one unit long, centred on the origin.\n"
              "#declare CellSize = 1 / max(DataCells.x, DataCells.y, DataCells.z);\n";

  std::string colourMap;
  for (const ColourEntry& entry : kColourMap) {
    colourMap += "  [" + Decimal(entry.density, 1) + " color rgb <" + Decimal(entry.rgb[0], 1) +
                 ", " + Decimal(entry.rgb[1], 1) + ", " + Decimal(entry.rgb[2], 1) + ">]\n";
  }

  // At Emission 1 a line of sight through the data's depth glows with the mean of the colour
  // map over its cells, so the brightest line's sum of brightness sets the default.
  const SceneLight& light = settings.light;
  std::string emission;
  if (light.brightest > 0) {
    // With 100 cells of depth and a sum of 40 this gives 2.5. The media divides Emission by the
    // depth, so the glow along that line is 2.5 * 40 / 100 = 1.
    const double value = data[2] / light.brightest;
    emission = Comment("The emission strength, chosen from the data: at this value the brightest "
                       "line of sight along z (through the cells x = " + std::to_string(light.x) +
                       ", y = " + std::to_string(light.y) +
                       (frames ? " of frame " + std::to_string(light.frame) : std::string()) +
                       ") glows with the colour map's full brightness. It is the data's depth "
                       "in cells, " + std::to_string(data[2]) +
                       ", over the sum along that line of the colour map's brightest channel, " +
                       Significant(light.brightest) +
                       ". At 1, a line of full-density cells through the data's depth glows "
                       "with the colour map's full colour. Raise it for a brighter volume, "
                       "lower it to see into the brightest parts.") +
               "#declare Emission = " + Significant(value) + ";\n";
  } else {
    emission = "// The emission strength: the data holds no density, so nothing glows. At 1, a\n"
               "// line of full-density cells through the data's depth glows with the colour\n"
               "// map's full colour.\n"
               "#declare Emission = 1;\n";
  }

  // POV-Ray reads a scene from top to bottom, so a name is declared before its use: DataCells
  // before CellSize, and both before the camera and the box. A placed box is scaled to its full
  // size and moved to DataMin less the border, so that the data itself starts at DataMin;
  // otherwise the cube is centred before it is scaled, which keeps it centred.
  text += "\n"
          "#version 3.7;\n"
          "global_settings { assumed_gamma 1.0 }\n"
          "\n" + densityFile +
          "\n"
          "// The cells that hold data, and the border of zero cells around them on every face.\n"
          "#declare DataCells = " + Vector(data) + ";\n"
          "#declare Border = " + std::to_string(border) + ";\n" + cellSize +
          "\n"
          "// The camera: change its location to look from elsewhere (it stays aimed at the\n"
          "// centre), and its angle to zoom (smaller is closer). From here it looks towards +z,\n"
          "// as POV-Ray's default camera does: x to the right, y up.\n"
          "camera {\n"
          "  location " + (place ? "Centre - <0, 0, 3 * Reach>" : "<0, 0, -3>") + "\n"
          "  look_at " + (place ? "Centre" : "<0, 0, 0>") + "\n"
          "  right x * image_width / image_height\n"
          "  angle 35\n"
          "}\n"
          "\n"
          "// Emitting media needs no light; this one lights whatever else you add to the scene.\n"
          "light_source { <-2, 3, -4> color rgb 1 }\n"
          "background { color rgb 0 }\n"
          "\n"
          "// The colours: density 0 (the left end) to density 1 (the right end), where density 1\n"
          "// is the largest value the file's depth can hold. Change the colours or add entries.\n"
          "#declare DensityColours = color_map {\n" + colourMap +
          "}\n"
          "\n" + emission +
          "\n"
          "box {\n"
          "  // POV-Ray spreads the density file over this unit cube, whatever its cell counts.\n"
          "  0, 1\n"
          "  pigment { rgbt 1 }  // the box itself is invisible; only its media shows\n"
          "  hollow\n"
          "  interior {\n"
          "    media {\n"
          "      emission Emission / (DataCells.z * CellSize" + (place ? ".z" : "") + ")\n"
          "      density {\n"
          "        // interpolate: 0 nearest cell, 1 trilinear, 2 tricubic. 1 and 2 wrap each\n"
          "        // face into the opposite one; a border of zero cells (convert --pad)\n"
          "        // stops it.\n"
          "        density_file df3 DensityFile interpolate 1\n"
          "        color_map { DensityColours }\n"
          "      }\n"
          "    }\n"
          "  }\n"
          + (place ? "  // Given the volume's shape, its border included, and put in its place.\n"
                     "  scale (DataCells + 2 * Border) * CellSize\n"
                     "  translate DataMin - Border * CellSize\n"
                   : "  // Centred on the origin, then given the volume's shape, its border included.\n"
                     "  translate -0.5\n"
                     "  scale (DataCells + 2 * Border) * CellSize\n") +
          "}\n";
  return {true, {}, std::move(text)};
}

// Keeps the brighter line of sight with its position and frame; on a tie the present one stays.
// touchesFace describes the data as a whole and not that line, so it is set if either side has it.
void SceneLight::Merge(const SceneLight& other) noexcept {
  if (other.brightest > brightest) {
    // The assignment below overwrites the flag as well, so it is put aside first.
    const bool touched = touchesFace;
    *this = other;
    touchesFace = touched;
  }
  touchesFace = touchesFace || other.touchesFace;
}

// Expects the layers of one range of rows one after the other, before the next range starts: sums_
// holds a running sum for each x and y of the current range only. If y0 changed from call to call
// within a layer, the sums would cover single layers instead of whole lines of sight.
void SceneSurvey::Add(const Df3Band& band) {
  const Df3Rows& rows = band.rows;
  const std::int32_t y0 = band.y0, z = band.z;
  if (y0 != bandStart_) {
    // Must run before sizes_ and bandStart_ change, since it uses them to place the sums of the
    // range just ended.
    CloseBand();
    sizes_ = band.volumeSizes;
    bandStart_ = y0;
    sums_.assign(static_cast<std::size_t>(rows.xSize) * rows.ySize, 0.0);
  }
  // Each value's brightness is looked up once per depth of up to 16 bits.
  const double full = MaxCellValue(*DepthOfBits(8 * rows.bytesPerCell));
  // Rebuilt only when the table's size does not fit the depth, with 256 or 65536 entries;
  // four-byte cells leave it alone.
  if (rows.bytesPerCell <= 2 && brightness_.size() != static_cast<std::size_t>(full) + 1) {
    brightness_.resize(static_cast<std::size_t>(full) + 1);
    for (std::size_t v = 0; v < brightness_.size(); ++v) brightness_[v] = Brightness(v / full);
  }
  const bool faceLayer = z == 0 || z == sizes_[2] - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(rows.xSize) * rows.bytesPerCell;
  for (std::int32_t row = 0; row < rows.ySize; ++row) {
    const std::uint8_t* cells = rows.cells.data() + row * rowBytes;
    double* sums = sums_.data() + static_cast<std::size_t>(row) * rows.xSize;
    bool any = false;
    switch (rows.bytesPerCell) {
      case 1: any = AddRow<1>(cells, rows.xSize, sums, brightness_, full); break;
      case 2: any = AddRow<2>(cells, rows.xSize, sums, brightness_, full); break;
      default: any = AddRow<4>(cells, rows.xSize, sums, brightness_, full); break;
    }
    if (!any) continue;
    // On the first or last layer or row of the volume, density anywhere in the row lies on a face;
    // elsewhere only the row's two end cells do.
    const bool faceRow = faceLayer || y0 + row == 0 || y0 + row == sizes_[1] - 1;
    if (faceRow || rows.Value(static_cast<std::size_t>(row) * rows.xSize) != 0 ||
        rows.Value(static_cast<std::size_t>(row) * rows.xSize + rows.xSize - 1) != 0) {
      light_.touchesFace = true;
    }
  }
}

// Compares the finished sums with the brightest line so far. With sums_ empty it does nothing, so
// closing twice does no harm.
void SceneSurvey::CloseBand() {
  for (std::size_t i = 0; i < sums_.size(); ++i) {
    if (sums_[i] > light_.brightest) {
      light_.brightest = sums_[i];
      // sums_ runs along x, then y: with 10 cells in x and a range starting at row 40, index 23 is
      // x = 3, y = 42.
      light_.x = static_cast<std::int32_t>(i % sizes_[0]);
      light_.y = bandStart_ + static_cast<std::int32_t>(i / sizes_[0]);
    }
  }
  sums_.clear();
}

// Has to be called after the last band, whose sums are otherwise not compared.
SceneLight SceneSurvey::Finish() {
  CloseBand();
  // No band starts at -1, so the next one opens a new range even if its y0 is the same as before;
  // light_ is kept as it is.
  bandStart_ = -1;
  return light_;
}

}  // namespace voxloom
