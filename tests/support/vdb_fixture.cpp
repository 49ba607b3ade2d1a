/*
 * Turns plain grid descriptions into OpenVDB grids and saves them together in one file.
 * WriteVdbFixture starts the library, GridOf picks the grid type for each description, and
 * MakeGrid fills it: sphere or background first, then single voxels, then transform and metadata.
 * The grids keep the order of the descriptions.
 */
#include "tests/support/vdb_fixture.h"

#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/LevelSetUtil.h>

namespace voxloom::test {
namespace {

template <typename Grid>
typename Grid::Ptr MakeGrid(const VdbFixtureGrid& fixture) {
  using Value = typename Grid::ValueType;
  // A fixture value is three doubles whatever the grid: a vector grid narrows all three to float,
  // a scalar grid casts the first and ignores the rest.
  const auto toValue = [](const std::array<double, 3>& value) {
    if constexpr (std::is_same_v<Value, openvdb::Vec3s>) {
      return Value(static_cast<float>(value[0]), static_cast<float>(value[1]),
                   static_cast<float>(value[2]));
    } else {
      return static_cast<Value>(value[0]);
    }
  };
  typename Grid::Ptr grid;
  if constexpr (std::is_same_v<Grid, openvdb::FloatGrid>) {
    // The radius counts for float grids alone; other kinds start from the background. A sphere in
    // turn leaves fixture.background unused.
    if (fixture.sphereRadius > 0) {
      // A narrow band wide enough for the fog to reach 1 inside.
      grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(
          static_cast<float>(fixture.sphereRadius), openvdb::Vec3f(0, 0, 0), 1.0f,
          static_cast<float>(fixture.sphereRadius) / 2);
      openvdb::tools::sdfToFogVolume(*grid);
    }
  }
  if (!grid) grid = Grid::create(toValue({fixture.background, fixture.background, fixture.background}));
  auto accessor = grid->getAccessor();
  // Voxels come after the sphere, so they overwrite it, and the last of two with the same index
  // wins. setValueOff stores a value without activating the voxel, which can thus differ from the
  // background.
  for (const VdbFixtureGrid::Voxel& voxel : fixture.voxels) {
    const openvdb::Coord ijk(voxel.index[0], voxel.index[1], voxel.index[2]);
    if (voxel.active) {
      accessor.setValueOn(ijk, toValue(voxel.value));
    } else {
      accessor.setValueOff(ijk, toValue(voxel.value));
    }
  }
  openvdb::math::Transform::Ptr transform =
      openvdb::math::Transform::createLinearTransform(fixture.voxelSize);
  // Translating after scaling keeps the origin in world units: with voxel size 0.5 and origin 10,
  // index 1 lies at 10.5.
  transform->postTranslate(openvdb::Vec3d(fixture.origin[0], fixture.origin[1], fixture.origin[2]));
  grid->setTransform(transform);
  grid->setName(fixture.name);
  grid->setSaveFloatAsHalf(fixture.half);
  if (fixture.name == "density") grid->setGridClass(openvdb::GRID_FOG_VOLUME);
  return grid;
}

openvdb::GridBase::Ptr GridOf(const VdbFixtureGrid& fixture) {
  switch (fixture.kind) {
    case VdbFixtureGrid::Kind::kFloat: return MakeGrid<openvdb::FloatGrid>(fixture);
    case VdbFixtureGrid::Kind::kDouble: return MakeGrid<openvdb::DoubleGrid>(fixture);
    case VdbFixtureGrid::Kind::kInt32: return MakeGrid<openvdb::Int32Grid>(fixture);
    case VdbFixtureGrid::Kind::kVec3s: break;
  }
  return MakeGrid<openvdb::Vec3SGrid>(fixture);
}

}  // namespace

void WriteVdbFixture(const std::filesystem::path& path, const std::vector<VdbFixtureGrid>& grids,
                     VdbFixtureCompression compression) {
  // Registers OpenVDB's grid types before any are used; repeated calls do no harm.
  openvdb::initialize();
  openvdb::GridPtrVec written;
  for (const VdbFixtureGrid& grid : grids) written.push_back(GridOf(grid));
  openvdb::io::File file(path.string());
  switch (compression) {
    case VdbFixtureCompression::kNone: file.setCompression(openvdb::io::COMPRESS_NONE); break;
    case VdbFixtureCompression::kZip:
      file.setCompression(openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK);
      break;
    case VdbFixtureCompression::kBlosc:
      file.setCompression(openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ACTIVE_MASK);
      break;
  }
  file.write(written);
  file.close();
}

}  // namespace voxloom::test
