#pragma once

#include <cstdint>
#include <vector>

#include "core/volume/volume.h"

namespace voxloom {

// A flat picture of density values as a viewer sees them: row 0 at the top, column 0 at the
// left, values 0..fullScale.
struct DensityImage {
  int width = 0;
  int height = 0;
  std::uint32_t fullScale = 255;
  // width * height values, row after row.
  std::vector<std::uint32_t> values;

  std::uint32_t At(int column, int row) const noexcept {
    return values[static_cast<std::size_t>(row) * width + column];
  }
};

// The axis a projection looks along, and the view each gives (POV-Ray's axes: x right, y up,
// z into the screen):
// - kZ: as POV-Ray's default camera sees it, looking towards +z: x to the right, y up;
// - kY: seen from above, looking towards -y: x to the right, z up;
// - kX: seen from the +x side, looking towards -x: z to the right, y up.
enum class ProjectionAxis : std::uint8_t { kZ, kY, kX };

// The maximum-intensity projection along the axis: each pixel is the largest value on the line
// of cells behind it. A volume without cells gives an image of 0 x 0 pixels: sizes such as
// 65535 x 65535 x 0 hold nothing to project, and a blank image of them would take gigabytes.
DensityImage ProjectMaximum(const Volume& volume, ProjectionAxis axis);

// The cells of z layer `z` (0 <= z < ZSize(), so the volume has cells), seen as kZ sees them.
DensityImage SliceZ(const Volume& volume, std::int32_t z);

// The z layers of a montage of `wanted` slices, spread evenly from the first layer to the last
// and in increasing order; every layer when wanted is 0 or at least zSize, the middle one when
// wanted is 1, none when zSize is 0.
std::vector<std::int32_t> ChooseSlices(std::int32_t zSize, std::int32_t wanted);

}  // namespace voxloom
