#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/rgb_image.h"

namespace voxloom::test {

// Decodes a binary PPM (P6, maxval 255, comments allowed); nothing when the file is not one.
std::optional<Image> ReadPpm(const std::filesystem::path& path);

// The rendered picture's size: the unit box spans columns kBoxLeft..kBoxRight and all rows,
// x to the right and y up.
inline constexpr int kRenderWidth = 160;
inline constexpr int kRenderHeight = 120;
inline constexpr int kBoxLeft = 20;
inline constexpr int kBoxRight = 140;

struct RenderOutcome {
  ProcessResult povray;
  // POV-Ray's output with every run of white space made one space: it wraps long messages,
  // and where depends on the length of the paths in them.
  std::string messages;
  // The decoded picture, when POV-Ray wrote one.
  std::optional<Image> image;
};

// Whether POV-Ray was found when the tests were configured; RenderDf3 and RenderScene need
// it.
bool PovrayInstalled();

// Renders df3 with POV-Ray as emission media filling the unit box, seen along +z by an
// orthographic camera, with no display. The scene and picture go to workDir.
RenderOutcome RenderDf3(const std::filesystem::path& df3, const std::filesystem::path& workDir);

// Renders a scene as written, the way its user would: POV-Ray started in the scene's folder
// with +I and the scene's name, at the size above, with no display, and the given options.
// The picture goes beside the scene, named after it; for an animation (+KFI, +KFF) POV-Ray
// puts the frame number before its extension, one picture per frame, and image stays empty.
RenderOutcome RenderScene(const std::filesystem::path& scene,
                          const std::vector<std::string>& options = {});

}  // namespace voxloom::test
