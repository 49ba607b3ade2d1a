#include "tests/support/example_volume.h"

#include <algorithm>

namespace voxloom::test {

VoxelVolume ExampleVolume() {
  VoxelVolume volume;
  volume.SetDims(4, 3, 2);
  if (volume.Resize(4, 3, 2)) {
    std::copy(kExampleCells.begin(), kExampleCells.end(), volume.MutableVoxelData().begin());
  }
  return volume;
}

}  // namespace voxloom::test
