#pragma once

#include <filesystem>

namespace voxloom::bench {

// Writes an x * y * z volume of random values 0..255 as voxel text in the customary layout:
// the sizes on the first line, then one row of x values per line.
void WriteRandomVoxelText(const std::filesystem::path& path, int x, int y, int z, unsigned seed);

// The converter anyone would write first, the baseline of the benchmarks: formatted
// extraction, one checked cell at a time, one put per byte. False when a stream failed.
bool NaiveConvert(const std::filesystem::path& text, const std::filesystem::path& df3);

}  // namespace voxloom::bench
