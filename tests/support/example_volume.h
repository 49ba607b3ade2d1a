#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/volume/volume.h"
#include "core/volume/voxel_volume.h"

namespace voxloom::test {

// The example of the input format: a 4 x 3 x 2 volume, one row of x values per line.
inline const std::string kExampleText =
    "4,3,2\n0,100,100,0\n50,255,255,50\n0,100,100,0\n0,50,50,0\n25,100,100,25\n0,25,25,0\n";
// Its 24 cells in CellIndex order.
inline const std::vector<Cell> kExampleCells = {
    0, 100, 100, 0, 50, 255, 255, 50, 0, 100, 100, 0,
    0, 50,  50,  0, 25, 100, 100, 25, 0, 25,  25,  0};
// The df3 file it converts to: the three sizes as big-endian 16-bit numbers, then the cells.
inline const std::vector<std::uint8_t> kExampleDf3 = {
    0, 4, 0, 3, 0, 2,
    0, 100, 100, 0, 50, 255, 255, 50, 0, 100, 100, 0,
    0, 50,  50,  0, 25, 100, 100, 25, 0, 25,  25,  0};

// The example as a loaded volume: its sizes stored and its cells in the grid.
VoxelVolume ExampleVolume();

// A volume of x by y by z cells of bytesPerCell bytes each, given as a df3 file holds them
// (most significant byte first); a volume of no cells when a size is 0.
Volume VolumeOfBytes(std::int32_t x, std::int32_t y, std::int32_t z, int bytesPerCell,
                     const std::vector<std::uint8_t>& bytes);

}  // namespace voxloom::test
