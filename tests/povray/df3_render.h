#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace voxloom::test {

// An 8-bit RGB picture, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // The brightest channel value in the pixel rectangle [left, right) x [top, bottom).
  int Brightest(int left, int top, int right, int bottom) const;
  // The mean of all channel values in the same kind of rectangle, 0..255.
  double MeanBrightness(int left, int top, int right, int bottom) const;
};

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

// Whether POV-Ray was found when the tests were configured; RenderDf3 needs it.
bool PovrayInstalled();

// Renders df3 with POV-Ray as emission media filling the unit box, seen along +z by an
// orthographic camera, with no display. The scene and picture go to workDir.
RenderOutcome RenderDf3(const std::filesystem::path& df3, const std::filesystem::path& workDir);

}  // namespace voxloom::test
