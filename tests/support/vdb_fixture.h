#pragma once

// OpenVDB files for the tests, written through OpenVDB itself; only this header's source
// includes it, so that a test including this header compiles as fast as any other.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace voxloom::test {

// One grid of a fixture file.
struct VdbFixtureGrid {
  enum class Kind { kFloat, kDouble, kInt32, kVec3s };
  struct Voxel {
    std::array<int, 3> index{};
    // A scalar grid's value is the first.
    std::array<double, 3> value{};
    bool active = true;
  };

  std::string name = "density";
  Kind kind = Kind::kFloat;
  // The values are written as 16-bit halves, as Blender's caches write them.
  bool half = false;
  double background = 0;
  // Above 0: the grid starts as a fog volume (density 0 outside to 1 well inside) of a sphere
  // of this radius in voxels around index (0, 0, 0), as OpenVDB's tools make one.
  double sphereRadius = 0;
  std::vector<Voxel> voxels;
  double voxelSize = 1;
  // The world position of index (0, 0, 0).
  std::array<double, 3> origin{};
};

enum class VdbFixtureCompression { kNone, kZip, kBlosc };

// Writes the grids as an OpenVDB file at path; throws what OpenVDB throws.
void WriteVdbFixture(const std::filesystem::path& path, const std::vector<VdbFixtureGrid>& grids,
                     VdbFixtureCompression compression = VdbFixtureCompression::kZip);

}  // namespace voxloom::test
