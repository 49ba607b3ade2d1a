/*
 * Builds small volumes for tests, either from the fixed example cells or from raw bytes put
 * together cell by cell.
 */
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

Volume VolumeOfBytes(std::int32_t x, std::int32_t y, std::int32_t z, int bytesPerCell,
                     const std::vector<std::uint8_t>& bytes) {
  Volume volume(DepthOfBits(8 * bytesPerCell).value_or(CellDepth::k8));
  if (x == 0 || y == 0 || z == 0 || !volume.Resize(x, y, z)) return volume;
  volume.Visit([&](auto cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::uint32_t value = 0;
      // Moves the earlier bytes up as each one comes in, so the bytes 1, 2 of a two-byte cell give
      // 1 * 256 + 2 = 258.
      for (int b = 0; b < bytesPerCell; ++b) value = value << 8 | bytes[i * bytesPerCell + b];
      cells[i] = static_cast<CellOf<decltype(cells)>>(value);
    }
  });
  return volume;
}

}  // namespace voxloom::test
