#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/df3/df3_reader.h"

namespace voxloom {

// What a scene's defaults are chosen from, found in the cells.
struct SceneLight {
  // The brightest line of sight along z, as the scene's camera looks: the largest sum, over
  // the cells of one line of constant x and y, of the colour map's brightest channel at each
  // cell's density (0..1). 0 when no cell holds density.
  double brightest = 0;
  // Where that line is, and in which frame of a sequence (0 for a single file).
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int64_t frame = 0;
  // A cell on a face of the grid holds density: POV-Ray's interpolation wraps it onto the
  // opposite face, where it shows as a bright line.
  bool touchesFace = false;

  // The brighter of the two lines of sight, and a face touched in either.
  void Merge(const SceneLight& other) noexcept;
};

// Gathers a SceneLight from the cells of a volume handed over by bands of rows, as
// ReadDf3InBands hands them: each band in every layer from z = 0 up before the next band.
// It holds one number per line of sight of the current band, never the cells.
class SceneSurvey {
 public:
  void Add(const Df3Band& band);
  // The light of every cell added.
  SceneLight Finish();

 private:
  void CloseBand();

  std::array<std::int32_t, 3> sizes_{};
  std::int32_t bandStart_ = -1;
  // The sum of brightness along each line of sight of the current band.
  std::vector<double> sums_;
  // The brightness of every value of the depth, for depths of up to 16 bits.
  std::vector<double> brightness_;
  SceneLight light_;
};

// A numbered sequence of df3 files that one scene renders as an animation, one file per frame.
struct SceneFrames {
  // The name of frame n is `before`, n in decimal (at least `width` characters, led by zeros
  // when `zeros`, else by spaces), then `after`, as printf's %d, %0Nd and %Nd write it.
  std::string before;
  std::string after;
  int width = 0;
  bool zeros = false;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// A box in POV-Ray's world, from its lowest corner to its highest.
struct ScenePlace {
  std::array<double, 3> min{};
  std::array<double, 3> max{};
};

// What a scene for one df3 file needs to know.
struct SceneSettings {
  // The df3 file's name as the scene names it: relative to the scene's folder, since POV-Ray
  // looks for it from the folder it is started in. For a sequence, its pattern, for comments.
  std::string densityFile;
  // Set for a sequence: the frames' names, as the scene makes them from POV-Ray's frame_number.
  std::optional<SceneFrames> frames;
  // The df3 file's sizes along x, y and z.
  std::array<std::int32_t, 3> sizes{};
  // Cell depth in bits (8, 16 or 32), for the scene's opening comment; 0 for frames of
  // several depths.
  int bits = 8;
  // The cells' light, from which the emission is chosen.
  SceneLight light;
  // The scene's own file name, for the line that says how to render it; empty when it has
  // none (standard output), and then, or when POV-Ray could not open it by that name, the
  // line says "<this file>".
  std::string sceneFile;
  // The border of zero cells around the data on every face, as convert's padding adds it. The
  // box grows by it on each face while the data keeps the place and size it has without one.
  std::int32_t border = 0;
  // Where the data lies in the world of the grid it came from (an OpenVDB grid's place): its
  // outer corners. Without it the data's longest side is one unit, centred on the origin.
  std::optional<ScenePlace> place;
};

// The outcome of MakeScene.
struct SceneResult {
  bool ok = false;
  // Why no scene could be made, in a few plain words; empty when ok.
  std::string reason;
  // The scene when ok.
  std::string text;
};

// A POV-Ray 3.7 scene that renders the df3 file as it is: a camera in front of the volume
// looking towards +z (x to the right, y up), a light, a hollow box of the volume's aspect
// (cells are cubes, the longest side of the data one unit, centred on the origin; or the data
// where settings.place puts it, the camera looking at its centre) holding
// emitting media with the file as its density (interpolate 1) and a colour map. The emission
// brings the brightest line of sight to the colour map's full brightness. Comments name the
// numbers to change. Fails when the volume has no cells, when the border leaves no data inside
// it, or when a name holds a character a POV-Ray string cannot carry to the file system (a
// control character, a non-ASCII byte).
SceneResult MakeScene(const SceneSettings& settings);

// Why MakeScene refuses these settings, judged from the sizes, border and names alone, so that
// a file can be refused from its header before its cells are surveyed; empty when it makes a
// scene of them.
std::string SceneProblem(const SceneSettings& settings);

}  // namespace voxloom
