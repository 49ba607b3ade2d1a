#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/picture/rgb_picture.h"
#include "core/volume/volume.h"

namespace voxloom::picture {

// Where one labelled panel's cells lie in a preview picture.
struct Panel {
  std::string title;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The largest picture a preview draws, in pixels: about 400 MB of RGB.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 27;

// A preview as drawn, or why none could be.
struct PreviewResult {
  bool ok = false;
  std::string reason;
  std::optional<RgbPicture> picture;
  // The panels from left to right, then top to bottom.
  std::vector<Panel> panels;
  // The pixels along a cell's side: small volumes are enlarged so that their cells can be told
  // apart, by a whole factor so that each cell stays a sharp square.
  int scale = 1;
};

// Why a preview of a volume of these sizes, with --slices when slices is set, cannot be drawn
// (the picture would pass kMaxPicturePixels), judged from the sizes alone so that a file can be
// refused before its cells are read; empty when it can, and for a volume with no cells, which
// the drawing refuses.
std::string PreviewSizeProblem(const std::array<std::int32_t, 3>& sizes,
                               std::optional<std::int32_t> slices);

// The three maximum-intensity projections side by side, each titled and with its axes named:
// along z (x to the right, y up, as POV-Ray's default camera sees the volume), along y (x to
// the right, z up) and along x (z to the right, y up). Grey levels run from 0 to the largest
// value of the volume's depth, as POV-Ray's density does. Fails when the volume has no cells
// or the picture would pass kMaxPicturePixels.
PreviewResult DrawProjections(const Volume& volume);

// A montage of z slices, each seen as the z projection sees it and titled with its layer: all
// of them when wanted is 0, else `wanted` layers spread from the first to the last. Fails on
// the same conditions as DrawProjections.
PreviewResult DrawSlices(const Volume& volume, std::int32_t wanted);

}  // namespace voxloom::picture
