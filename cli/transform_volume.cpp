/*
 * Mirrors a volume in place, then replaces it with a padded one when a border is asked for.
 */
#include "cli/transform_volume.h"

#include <optional>

#include "core/volume/transforms.h"

namespace voxloom::cli {

std::string TransformVolume(const VolumeTransforms& transforms, Volume& volume) {
  if (transforms.flipY) FlipY(volume);
  // Without a border, no second volume is built.
  if (transforms.pad == 0) return {};
  std::optional<Volume> padded = PadVolume(volume, transforms.pad);
  if (!padded) {
    return "the volume with a border of " + std::to_string(transforms.pad) +
           " is too large to hold";
  }
  volume = std::move(*padded);
  return {};
}


}  // namespace voxloom::cli
