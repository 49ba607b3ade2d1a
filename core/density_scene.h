#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace voxloom {

// What a scene for one df3 file needs to know.
struct SceneSettings {
  // The df3 file's name as the scene names it: relative to the scene's folder, since POV-Ray
  // looks for it from the folder it is started in.
  std::string densityFile;
  // The df3 file's sizes along x, y and z.
  std::array<std::int32_t, 3> sizes{};
  // Cell depth in bits (8, 16 or 32), for the scene's opening comment.
  int bits = 8;
  // The scene's own file name, for the line that says how to render it; empty when it has
  // none (standard output), and then, or when POV-Ray could not open it by that name, the
  // line says "<this file>".
  std::string sceneFile;
  // The border of zero cells around the data on every face, as convert's padding adds it. The
  // box grows by it on each face while the data keeps the place and size it has without one.
  std::int32_t border = 0;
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
// (cells are cubes, the longest side of the data one unit, centred on the origin) holding
// emitting media with the file as its density (interpolate 1) and a colour map. Comments name
// the numbers to change. Fails when the volume has no cells, when the border leaves no data
// inside it, or when the name holds a character a POV-Ray string cannot carry to the file
// system (a double quote, a control character, a non-ASCII byte).
SceneResult MakeScene(const SceneSettings& settings);

}  // namespace voxloom
