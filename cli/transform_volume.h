#pragma once

#include <cstdint>
#include <string>

#include "core/volume/volume.h"

namespace voxloom::cli {

// What convert's --flip-y and --pad do to each volume before it is written.
struct VolumeTransforms {
  std::int32_t pad = 0;  // zero cells added on every face
  bool flipY = false;    // mirror y first
};

// Mirrors and pads volume as transforms say; empty on success, else why not (the padded volume
// too large to hold), with volume then left mirrored but not padded.
std::string TransformVolume(const VolumeTransforms& transforms, Volume& volume);

}  // namespace voxloom::cli
