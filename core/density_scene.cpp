/*
 * Turns a SceneSettings into the text of a POV-Ray scene, or into a reason why it cannot; it works
 * on strings and numbers alone and opens no file. MakeScene checks the sizes, then the border,
 * then the density file's name, and builds text only once all three have passed. The geometry is
 * left as formulas: the scene declares DataCells and Border, and POV-Ray derives the cell size,
 * box and emission from them, so editing a declared number carries through.
 */
#include "core/density_scene.h"

namespace voxloom {
namespace {

// POV-Ray strings end at the first double quote whatever precedes it, read a backslash as the
// start of an escape, and turn every non-ASCII byte into a space, so a name with any of those
// would send POV-Ray to another file.
bool NameablePath(const std::string& name) {
  // A backslash passes, because Escaped doubles it where the name enters a POV-Ray string. The
  // cast gives each byte its value from 0 to 255 whether or not char is signed, so 0xC3 from a
  // UTF-8 name fails the last test.
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || byte < 0x20 || byte >= 0x7f) return false;
  }
  // An empty name counts as unusable: as the density file it refuses the scene, as the scene file
  // it selects the "<this file>" hint.
  return !name.empty();
}

// Doubles each backslash, so that vol\a.df3 is written vol\\a.df3 and POV-Ray reads back a single
// one. Quotes are not handled here; the name must have passed NameablePath first.
std::string Escaped(const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string Vector(const std::array<std::int32_t, 3>& v) {
  return "<" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
         ">";
}

SceneResult Refused(std::string reason) { return {false, std::move(reason), {}}; }

}  // namespace

SceneResult MakeScene(const SceneSettings& settings) {
  const auto& sizes = settings.sizes;
  if (sizes[0] <= 0 || sizes[1] <= 0 || sizes[2] <= 0) {
    return Refused("the volume has no cells to show");
  }
  const std::int32_t border = settings.border;
  std::array<std::int32_t, 3> data{};
  for (int i = 0; i < 3; ++i) {
    // The border takes cells from both ends of an axis: 10 cells with a border of 2 leave 6, while
    // a border of 5 leaves 0 and is refused. One axis without data is enough to refuse the whole
    // scene.
    data[i] = sizes[i] - 2 * border;
    if (border < 0 || data[i] <= 0) {
      return Refused("a border of " + std::to_string(border) +
                     (border == 1 ? " cell" : " cells") + " leaves no data inside " +
                     std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) + " x " +
                     std::to_string(sizes[2]) + " cells");
    }
  }
  // Unlike the scene's own name, which has a fallback, this one is needed for rendering, so a bad
  // one ends the call.
  if (!NameablePath(settings.densityFile)) {
    return Refused("POV-Ray cannot name the file \"" + settings.densityFile +
                   "\": a scene's file names must be plain ASCII without double quotes");
  }

  // A name POV-Ray could not open either (or one whose line end would end the comment) is left
  // out of the hint.
  const std::string renderName =
      NameablePath(settings.sceneFile) ? settings.sceneFile : "<this file>";
  // For sizes 68 x 36 x 20 and a border of 2, DataCells is <64, 32, 16> and CellSize 1/64. The box
  // scales to 1.0625 x 0.5625 x 0.3125, and the data inside still spans one unit along x. The
  // emission is divided by the data's depth, 16/64 = 0.25, so a strength of 4 over that depth adds
  // up to 1. The translate must stay before the scale: it centres the unit cube, and scaling about
  // the origin then keeps it centred.
  std::string text;
  text += "// A POV-Ray 3.7 scene for the density file \"" + settings.densityFile + "\": " +
          std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) + " x " +
          std::to_string(sizes[2]) + " cells of " + std::to_string(settings.bits) +
          " bits.\n"
          "// Render it from the folder it is in, where POV-Ray looks for the density file:\n"
          "//   povray +I" + renderName + "\n"
          "\n"
          "#version 3.7;\n"
          "global_settings { assumed_gamma 1.0 }\n"
          "\n"
          "// The cells that hold data, and the border of zero cells around them on every face.\n"
          "#declare DataCells = " + Vector(data) + ";\n"
          "#declare Border = " + std::to_string(border) + ";\n"
          "// Cells are cubes; the data's longest side is one unit long, centred on the origin.\n"
          "#declare CellSize = 1 / max(DataCells.x, DataCells.y, DataCells.z);\n"
          "\n"
          "// The camera: change its location to look from elsewhere (it stays aimed at the\n"
          "// centre), and its angle to zoom (smaller is closer). From here it looks towards +z,\n"
          "// as POV-Ray's default camera does: x to the right, y up.\n"
          "camera {\n"
          "  location <0, 0, -3>\n"
          "  look_at <0, 0, 0>\n"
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
          "#declare DensityColours = color_map {\n"
          "  [0.0 color rgb <0, 0, 0>]\n"
          "  [0.3 color rgb <0.1, 0.2, 0.9>]\n"
          "  [0.7 color rgb <1.0, 0.5, 0.1>]\n"
          "  [1.0 color rgb <1.0, 1.0, 0.9>]\n"
          "}\n"
          "\n"
          "// The emission strength: at 1, a line of full-density cells through the volume's\n"
          "// depth glows with the colour map's full colour. Raise it for a brighter volume.\n"
          "#declare Emission = 1;\n"
          "\n"
          "box {\n"
          "  // POV-Ray spreads the density file over this unit cube, whatever its cell counts.\n"
          "  0, 1\n"
          "  pigment { rgbt 1 }  // the box itself is invisible; only its media shows\n"
          "  hollow\n"
          "  interior {\n"
          "    media {\n"
          "      emission Emission / (DataCells.z * CellSize)\n"
          "      density {\n"
          "        // interpolate: 0 nearest cell, 1 trilinear, 2 tricubic. 1 and 2 wrap each\n"
          "        // face into the opposite one; a border of zero cells (convert --pad)\n"
          "        // stops it.\n"
          "        density_file df3 \"" + Escaped(settings.densityFile) + "\" interpolate 1\n"
          "        color_map { DensityColours }\n"
          "      }\n"
          "    }\n"
          "  }\n"
          "  // Centred on the origin, then given the volume's shape, its border included.\n"
          "  translate -0.5\n"
          "  scale (DataCells + 2 * Border) * CellSize\n"
          "}\n";
  return {true, {}, std::move(text)};
}

}  // namespace voxloom
