/*
 * Checks how OpenVDB files are listed and read as volumes, using files that the tests write
 * themselves. A test describes its grids, Write saves them in the test's own folder, and
 * ListVdbGrids or OpenVdbGrid reads them back. ReadAll then turns the opened source into doubles,
 * so that the samples can be compared with the values that went in. Where a grid should open, its
 * outcome is asserted before its source is used; refusals are checked by failure kind and reason.
 */
#include "core/sources/vdb_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/vdb_fixture.h"

namespace voxloom {
namespace {

using test::VdbFixtureGrid;

// Every sample of the source as a double, x fastest, then y, then z.
std::vector<double> ReadAll(SampleSource& source) {
  const auto sizes = source.Sizes();
  // The cast makes the whole product std::size_t rather than a 32-bit one.
  const std::size_t area = static_cast<std::size_t>(sizes[0]) * sizes[1];
  const std::size_t bytes = SampleBytes(source.Type());
  // One buffer serves every z; its samples are copied out before the next slice replaces them.
  std::vector<std::byte> slice(area * bytes);
  std::vector<double> samples;
  for (std::int32_t z = 0; z < sizes[2]; ++z) {
    LoadResult failure;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a vector. After a failed slice the loop goes on.
    EXPECT_TRUE(source.ReadSlice(z, slice, failure)) << failure.reason;
    for (std::size_t i = 0; i < area; ++i) {
      const std::byte* at = slice.data() + i * bytes;
      switch (source.Type()) {
        case SampleType::kF32: {
          float value;
          // The buffer holds plain bytes, so memcpy makes a proper float of them without relying
          // on alignment or a pointer cast.
          std::memcpy(&value, at, sizeof value);
          samples.push_back(value);
          break;
        }
        case SampleType::kF64: {
          double value;
          std::memcpy(&value, at, sizeof value);
          samples.push_back(value);
          break;
        }
        case SampleType::kI32: {
          std::int32_t value;
          std::memcpy(&value, at, sizeof value);
          samples.push_back(value);
          break;
        }
        // Returns from both loops at once, so a wrong type is reported once and not for every
        // sample.
        default: ADD_FAILURE() << "unexpected sample type"; return samples;
      }
    }
  }
  return samples;
}

// The sample at x, y, z of what ReadAll gave for sizes.
double At(const std::vector<double>& samples, const std::array<std::int32_t, 3>& sizes, int x,
          int y, int z) {
  // For sizes 2 x 3 x 4, the sample at 1, 2, 3 has index (3 * 3 + 2) * 2 + 1 = 23, the last of 24.
  // An index past the end throws through at().
  return samples.at((static_cast<std::size_t>(z) * sizes[1] + y) * sizes[0] + x);
}

// A grid with the fixture's defaults apart from name and voxels: float, background 0, voxel size
// 1, origin at 0. Tests adjust other fields afterwards, even the kind, so the result may end up as
// a vector grid.
VdbFixtureGrid Scalar(const std::string& name, std::vector<VdbFixtureGrid::Voxel> voxels) {
  VdbFixtureGrid grid;
  grid.name = name;
  grid.voxels = std::move(voxels);
  return grid;
}

// gtest builds a new fixture object for each test, so no test sees files left by another.
class VdbSourceTest : public ::testing::Test {
 protected:
  // Writing the same name again replaces the earlier file, which the tests that loop over cases
  // rely on. Sources from one pass are gone before the next write.
  std::filesystem::path Write(const std::string& name, const std::vector<VdbFixtureGrid>& grids,
                              test::VdbFixtureCompression compression =
                                  test::VdbFixtureCompression::kZip) {
    const std::filesystem::path path = folder_.Path() / name;
    test::WriteVdbFixture(path, grids, compression);
    return path;
  }

  test::TemporaryFolder folder_;
};

TEST_F(VdbSourceTest, FogSphereCoversItsActiveVoxelsWithTheBackgroundAround) {
  VdbFixtureGrid sphere;
  sphere.sphereRadius = 8;
  const auto path = Write("sphere.vdb", {sphere});
  const VdbListing listing = ListVdbGrids(path);
  ASSERT_TRUE(listing.outcome.ok()) << listing.outcome.reason;
  ASSERT_EQ(listing.grids.size(), 1u);
  const VdbGridInfo& info = listing.grids[0];
  EXPECT_EQ(info.name, "density");
  EXPECT_EQ(info.valueType, "float");
  EXPECT_TRUE(info.scalar);
  ASSERT_TRUE(info.activeBox);
  // A ball of radius 8 has a volume of about 2145 voxels, so 1000 is a loose lower bound that does
  // not depend on how the surface is rounded.
  EXPECT_GT(info.activeVoxels, 1000u);

  OpenedSource opened = OpenVdbGrid(path, {});
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Type(), SampleType::kF32);
  const auto sizes = opened.source->Sizes();
  for (int axis = 0; axis < 3; ++axis) {
    // Both corners belong to the box, hence the + 1: from -7 to 7 there are 15 voxels.
    EXPECT_EQ(sizes[axis], info.activeBox->max[axis] - info.activeBox->min[axis] + 1);
  }
  const std::vector<double> samples = ReadAll(*opened.source);
  // Samples count from the box's first corner, so the sphere's centre, index 0, is found at minus
  // that corner.
  const int cx = -info.activeBox->min[0], cy = -info.activeBox->min[1],
            cz = -info.activeBox->min[2];
  EXPECT_EQ(At(samples, sizes, cx, cy, cz), 1.0);
  // The box touches the sphere at its sides, which leaves its corners outside the fog.
  EXPECT_EQ(At(samples, sizes, 0, 0, 0), 0.0);
  for (const double sample : samples) {
    EXPECT_GE(sample, 0.0);
    EXPECT_LE(sample, 1.0);
  }
}

// Negative indices, a background other than 0 and an inactive voxel holding another value,
// written without compression, with zip and with blosc.
TEST_F(VdbSourceTest, ReadsNegativeIndicesAndGivesInactiveVoxelsTheBackground) {
  // The two active voxels span -5..-1, -3..0 and -2..1, which makes 5 x 4 x 4. The inactive third
  // lies inside that span.
  VdbFixtureGrid grid = Scalar("density", {{{-5, -3, -2}, {1, 0, 0}},
                                           {{-1, 0, 1}, {2, 0, 0}},
                                           {{-3, -1, 0}, {9, 0, 0}, false}});
  grid.background = 0.5;
  for (const auto compression :
       {test::VdbFixtureCompression::kNone, test::VdbFixtureCompression::kZip,
        test::VdbFixtureCompression::kBlosc}) {
    // Names the compression by its number when a check in this pass fails.
    SCOPED_TRACE(static_cast<int>(compression));
    const auto path = Write("negative.vdb", {grid}, compression);
    OpenedSource opened = OpenVdbGrid(path, {});
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
    const auto sizes = opened.source->Sizes();
    ASSERT_EQ(sizes, (std::array<std::int32_t, 3>{5, 4, 4}));
    const std::vector<double> samples = ReadAll(*opened.source);
    EXPECT_EQ(At(samples, sizes, 0, 0, 0), 1.0);
    EXPECT_EQ(At(samples, sizes, 4, 3, 3), 2.0);
    // Index (-3, -1, 0) less the first corner (-5, -3, -2) is (2, 2, 2): the stored 9 must not
    // come through. The next check looks at a voxel that was never set.
    EXPECT_EQ(At(samples, sizes, 2, 2, 2), 0.5);
    EXPECT_EQ(At(samples, sizes, 1, 0, 0), 0.5);
  }
}

TEST_F(VdbSourceTest, HalfPrecisionGridsGiveTheirHalvesAsFloats) {
  VdbFixtureGrid grid = Scalar("density", {{{0, 0, 0}, {0.5, 0, 0}}, {{1, 0, 0}, {0.1, 0, 0}}});
  grid.half = true;
  const auto path = Write("half.vdb", {grid});
  const VdbListing listing = ListVdbGrids(path);
  ASSERT_TRUE(listing.outcome.ok()) << listing.outcome.reason;
  EXPECT_TRUE(listing.grids.at(0).savedAsHalf);
  OpenedSource opened = OpenVdbGrid(path, {});
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Type(), SampleType::kF32);
  const std::vector<double> samples = ReadAll(*opened.source);
  // 0.5 is exact as a half. Near 0.1 halves are 1/16384 apart, so 0.1 becomes 1638/16384 =
  // 0.0999755859375, and reading it back as a float adds no further rounding.
  EXPECT_EQ(samples, (std::vector<double>{0.5, 0.0999755859375}));
}

TEST_F(VdbSourceTest, ChoosesDensityTheOnlyScalarGridOrTheNamedOne) {
  // A vector grid does not count as a candidate when no name is given: next to flame it leaves
  // flame as the only choice, and alone it leaves none.
  VdbFixtureGrid velocity = Scalar("velocity", {{{0, 0, 0}, {1, 2, 2}}});
  velocity.kind = VdbFixtureGrid::Kind::kVec3s;
  const VdbFixtureGrid flame = Scalar("flame", {{{0, 0, 0}, {3, 0, 0}}});
  const VdbFixtureGrid density = Scalar("density", {{{0, 0, 0}, {4, 0, 0}}});
  const VdbFixtureGrid heat = Scalar("temperature", {{{0, 0, 0}, {5, 0, 0}}});
  struct Case {
    std::vector<VdbFixtureGrid> grids;
    std::string wanted;
    double sample;
    // Empty for a case that must open; otherwise the full message expected, and sample is not
    // looked at.
    std::string reason;
  };
  // Density is found though it stands second in the file, and an explicit name beats it. The
  // messages list the grids in the order they were written, not sorted: flame comes before
  // density.
  const std::vector<Case> cases = {
      {{flame, density, heat}, "", 4, ""},
      {{flame, density, heat}, "temperature", 5, ""},
      {{velocity, flame}, "", 3, ""},
      {{flame, heat}, "",  0,
       "the file holds no grid named \"density\" and several grids of single values to choose "
       "from; its grids: \"flame\", \"temperature\""},
      {{velocity}, "", 0,
       "the file holds no grid named \"density\" and no grids of single values to choose from; "
       "its grids: \"velocity\""},
      {{flame, density}, "smoke", 0,
       "the file holds no grid named \"smoke\"; its grids: \"flame\", \"density\""},
      {{}, "", 0, "the file holds no grids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted + " " + c.reason);
    const auto path = Write("grids.vdb", c.grids);
    VdbGridChoice choice;
    choice.grid = c.wanted;
    OpenedSource opened = OpenVdbGrid(path, choice);
    if (!c.reason.empty()) {
      EXPECT_EQ(opened.outcome.failure, LoadFailure::kBadFormat);
      EXPECT_EQ(opened.outcome.reason, c.reason);
      // A refusal must also leave the source null.
      EXPECT_FALSE(opened.source);
      continue;
    }
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
    EXPECT_EQ(ReadAll(*opened.source), std::vector<double>{c.sample});
  }
}

TEST_F(VdbSourceTest, VectorGridsGiveTheChosenComponent) {
  // The length of (1, -2, 2) is the square root of 1 + 4 + 4, exactly 3, so it can be compared
  // without a tolerance. The negative y shows that a single component keeps its sign.
  VdbFixtureGrid velocity = Scalar("velocity", {{{0, 0, 0}, {1, -2, 2}}});
  velocity.kind = VdbFixtureGrid::Kind::kVec3s;
  const VdbFixtureGrid density = Scalar("density", {{{0, 0, 0}, {4, 0, 0}}});
  const auto path = Write("vector.vdb", {velocity, density});
  struct Case {
    std::string grid;
    std::optional<VdbComponent> component;
    // The components stay floats as stored, while the length is given as a double. Refused cases
    // never compare this field.
    SampleType type;
    double sample;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"velocity", VdbComponent::kX, SampleType::kF32, 1, ""},
      {"velocity", VdbComponent::kY, SampleType::kF32, -2, ""},
      {"velocity", VdbComponent::kZ, SampleType::kF32, 2, ""},
      {"velocity", VdbComponent::kLength, SampleType::kF64, 3, ""},
      {"velocity", std::nullopt, SampleType::kF32, 0,
       "grid \"velocity\" holds vectors (vec3s): a component must be chosen"},
      {"density", VdbComponent::kX, SampleType::kF32, 0,
       "grid \"density\" holds single values (float), not vectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The braces fill the choice in order: grid name, box, component, z up.
    OpenedSource opened = OpenVdbGrid(path, {c.grid, std::nullopt, c.component, false});
    if (!c.reason.empty()) {
      EXPECT_EQ(opened.outcome.failure, LoadFailure::kBadFormat);
      EXPECT_EQ(opened.outcome.reason, c.reason);
      continue;
    }
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
    EXPECT_EQ(opened.source->Type(), c.type);
    EXPECT_EQ(ReadAll(*opened.source), std::vector<double>{c.sample});
  }
}

TEST_F(VdbSourceTest, OtherValueTypesKeepTheirOwn) {
  VdbFixtureGrid whole = Scalar("density", {{{0, 0, 0}, {-7, 0, 0}}});
  whole.kind = VdbFixtureGrid::Kind::kInt32;
  // 0.1 has different nearest values as float and as double, so an exact match below shows that
  // the sample never passed through a float.
  VdbFixtureGrid precise = Scalar("flame", {{{0, 0, 0}, {0.1, 0, 0}}});
  precise.kind = VdbFixtureGrid::Kind::kDouble;
  const auto path = Write("types.vdb", {whole, precise});
  OpenedSource opened = OpenVdbGrid(path, {});
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Type(), SampleType::kI32);
  EXPECT_EQ(ReadAll(*opened.source), std::vector<double>{-7});
  // The second grid is asked for by name, because without one the density grid would be chosen
  // again.
  opened = OpenVdbGrid(path, {"flame", std::nullopt, std::nullopt, false});
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Type(), SampleType::kF64);
  EXPECT_EQ(ReadAll(*opened.source), std::vector<double>{0.1});
}

TEST_F(VdbSourceTest, AnEmptyGridNeedsABoxAndThenHoldsItsBackground) {
  VdbFixtureGrid empty = Scalar("density", {});
  empty.background = 0.25;
  const auto path = Write("empty.vdb", {empty});
  const VdbListing listing = ListVdbGrids(path);
  ASSERT_TRUE(listing.outcome.ok()) << listing.outcome.reason;
  EXPECT_EQ(listing.grids.at(0).activeVoxels, 0u);
  // With no active voxels there is no box to report, which is why opening without a given box must
  // fail below.
  EXPECT_FALSE(listing.grids.at(0).activeBox);
  EXPECT_EQ(listing.grids.at(0).background, "0.25");

  OpenedSource opened = OpenVdbGrid(path, {});
  EXPECT_EQ(opened.outcome.failure, LoadFailure::kBadSize);
  EXPECT_EQ(opened.outcome.reason, "grid \"density\" has no active voxels");
  // The box spans -1..0, 0..0 and 0..2, so 2 * 1 * 3 = 6 samples, each the background. The empty
  // name still finds the density grid.
  opened = OpenVdbGrid(path, {"", VdbBox{{-1, 0, 0}, {0, 0, 2}}, std::nullopt, false});
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Sizes(), (std::array<std::int32_t, 3>{2, 1, 3}));
  EXPECT_EQ(ReadAll(*opened.source), std::vector<double>(6, 0.25));
}

TEST_F(VdbSourceTest, BoxesThatCannotBeHeldAreRefused) {
  const auto path = Write("one.vdb", {Scalar("density", {{{0, 0, 0}, {1, 0, 0}}})});
  struct Case {
    VdbBox box;
    std::string reason;
  };
  // One reversed axis is enough for a refusal. The second box is 2^32 voxels wide, more than 32
  // bits can count, yet the message must give the true width. In the third each side fits in 32
  // bits, but the product of about 2^60 cannot be held.
  const std::vector<Case> cases = {
      {{{0, 0, 1}, {0, 0, 0}}, "the box's last corner lies below its first"},
      {{{INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}},
       "the box of 4294967296 x 1 x 1 voxels is too big to hold"},
      {{{0, 0, 0}, {1 << 20, 1 << 20, 1 << 20}},
       "the box of 1048577 x 1048577 x 1048577 voxels is too big to hold"},
  };
  for (const Case& c : cases) {
    const OpenedSource opened = OpenVdbGrid(path, {"", c.box, std::nullopt, false});
    EXPECT_EQ(opened.outcome.failure, LoadFailure::kBadSize);
    EXPECT_EQ(opened.outcome.reason, c.reason);
  }
}

// A box around the active voxels, wider on some sides and narrower on others.
TEST_F(VdbSourceTest, AGivenBoxCutsOrWidensTheVolume) {
  // The voxel at x = 3 lies beyond the box's last corner at x = 1, so its value 2 must not appear.
  const auto path = Write("box.vdb", {Scalar("density", {{{0, 0, 0}, {1, 0, 0}},
                                                         {{3, 0, 0}, {2, 0, 0}}})});
  const OpenedSource opened = OpenVdbGrid(path, {"", VdbBox{{-1, 0, 0}, {1, 1, 0}},
                                                 std::nullopt, false});
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Sizes(), (std::array<std::int32_t, 3>{3, 2, 1}));
  // The first row runs over x = -1, 0, 1 and so holds the active voxel in its middle; the second
  // row, y = 1, is background.
  EXPECT_EQ(ReadAll(*opened.source), (std::vector<double>{0, 1, 0, 0, 0, 0}));
}

// With z up, the grid's z becomes POV-Ray's y and its y POV-Ray's z; the placement follows,
// half a voxel beyond the outer voxels' centres.
TEST_F(VdbSourceTest, ZUpSwapsYAndZOfTheVolumeAndItsPlacement) {
  // The active voxels span 2 x 3 x 4, three different sizes, so a missing or wrong swap shows in
  // the sizes as well as in the samples.
  VdbFixtureGrid grid = Scalar("density", {{{0, 0, 0}, {1, 0, 0}}, {{1, 2, 3}, {2, 0, 0}}});
  grid.voxelSize = 0.5;
  grid.origin = {10, 20, 30};
  const auto path = Write("zup.vdb", {grid});
  VdbPlacement placement;
  OpenedSource opened = OpenVdbGrid(path, {"", std::nullopt, std::nullopt, true}, &placement);
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  const auto sizes = opened.source->Sizes();
  ASSERT_EQ(sizes, (std::array<std::int32_t, 3>{2, 4, 3}));
  const std::vector<double> samples = ReadAll(*opened.source);
  EXPECT_EQ(At(samples, sizes, 0, 0, 0), 1.0);
  // Grid index (1, 2, 3) lands at (1, 3, 2).
  EXPECT_EQ(At(samples, sizes, 1, 3, 2), 2.0);
  // Half a voxel is 0.25. The grid's y runs from 20 - 0.25 to 20 + 2 * 0.5 + 0.25 = 21.25 and its
  // z from 29.75 to 30 + 3 * 0.5 + 0.25 = 31.75; the two then change places.
  EXPECT_EQ(placement.min, (std::array<double, 3>{9.75, 29.75, 19.75}));
  EXPECT_EQ(placement.max, (std::array<double, 3>{10.75, 31.75, 21.25}));

  // The same placement object is passed again, so the values of the first call must be
  // overwritten. Without z up the axes stay in the grid's order.
  opened = OpenVdbGrid(path, {}, &placement);
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.reason;
  EXPECT_EQ(opened.source->Sizes(), (std::array<std::int32_t, 3>{2, 3, 4}));
  EXPECT_EQ(placement.min, (std::array<double, 3>{9.75, 19.75, 29.75}));
  EXPECT_EQ(placement.max, (std::array<double, 3>{10.75, 21.25, 31.75}));
}

TEST_F(VdbSourceTest, ListsEveryGridWithItsTransform) {
  VdbFixtureGrid density = Scalar("density", {{{-2, 0, 1}, {1, 0, 0}}, {{3, 4, 5}, {1, 0, 0}}});
  density.voxelSize = 0.25;
  density.origin = {1, -2, 3};
  VdbFixtureGrid velocity = Scalar("velocity", {{{0, 0, 0}, {1, 0, 0}}});
  velocity.kind = VdbFixtureGrid::Kind::kVec3s;
  // Saving as halves must not change the listed value type, which stays vec3s.
  velocity.half = true;
  const auto path = Write("list.vdb", {density, velocity}, test::VdbFixtureCompression::kBlosc);
  const VdbListing listing = ListVdbGrids(path);
  ASSERT_TRUE(listing.outcome.ok()) << listing.outcome.reason;
  ASSERT_EQ(listing.grids.size(), 2u);
  const VdbGridInfo& first = listing.grids[0];
  EXPECT_EQ(first.name, "density");
  // Counts the active voxels themselves and not the box, which spans 6 * 5 * 5 = 150.
  EXPECT_EQ(first.activeVoxels, 2u);
  ASSERT_TRUE(first.activeBox);
  EXPECT_EQ(first.activeBox->min, (std::array<std::int32_t, 3>{-2, 0, 1}));
  EXPECT_EQ(first.activeBox->max, (std::array<std::int32_t, 3>{3, 4, 5}));
  EXPECT_EQ(first.voxelSize, (std::array<double, 3>{0.25, 0.25, 0.25}));
  EXPECT_EQ(first.origin, (std::array<double, 3>{1, -2, 3}));
  // The matrix is listed row by row with the scale on the diagonal and the translation in the last
  // row, as OpenVDB multiplies row vectors from the left.
  EXPECT_EQ(first.transform, (std::array<double, 16>{0.25, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.25, 0,
                                                      1, -2, 3, 1}));
  EXPECT_TRUE(first.axisAligned);
  // The background is listed as text, so that one field serves single values and, below, vectors.
  EXPECT_EQ(first.background, "0");
  const VdbGridInfo& second = listing.grids[1];
  EXPECT_EQ(second.name, "velocity");
  EXPECT_EQ(second.valueType, "vec3s");
  EXPECT_TRUE(second.savedAsHalf);
  EXPECT_FALSE(second.scalar);
  EXPECT_EQ(second.background, "[0, 0, 0]");
}

// Files that are not OpenVDB files, or are damaged, fail with a reason and throw nothing.
TEST_F(VdbSourceTest, DamagedAndForeignFilesGiveAReason) {
  VdbFixtureGrid sphere;
  sphere.sphereRadius = 6;
  const auto good = Write("good.vdb", {sphere});
  const std::vector<std::uint8_t> bytes = test::ReadBytes(good);
  // The cuts below take 5 and 40 bytes from the front, so the file must be at least that long; the
  // test stops here if it is not.
  ASSERT_GT(bytes.size(), 1000u);
  const auto writeBytes = [&](const std::string& name, const std::vector<std::uint8_t>& data) {
    const auto path = folder_.Path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
  };
  // A damaged grid type, which OpenVDB knows no grid of.
  std::vector<std::uint8_t> corrupt = bytes;
  const std::string type = "Tree_float_5_4_3";
  const auto at = std::search(corrupt.begin(), corrupt.end(), type.begin(), type.end());
  // Must stop the test when the type name is not found, since the next line writes through the
  // iterator.
  ASSERT_NE(at, corrupt.end());
  // Replaces the l of float. The length stays the same, so everything behind it keeps its offset
  // and the type name is the only damage.
  at[6] = 'X';
  struct Case {
    std::filesystem::path path;
    LoadFailure failure;
    // Just the beginning is compared, which leaves room for further detail after it.
    std::string reasonStart;
  };
  // Five bytes end inside the 8-byte number that opens an OpenVDB file, so that file counts as
  // foreign. Forty bytes, or half the file, keep the number and count as damaged.
  const std::vector<Case> cases = {
      {folder_.Write("text.vdb", "3,1,1\n1,2,3\n"), LoadFailure::kBadFormat,
       "not an OpenVDB file"},
      {writeBytes("short.vdb", {bytes.begin(), bytes.begin() + 5}), LoadFailure::kBadFormat,
       "not an OpenVDB file"},
      {writeBytes("truncated.vdb", {bytes.begin(), bytes.begin() + bytes.size() / 2}),
       LoadFailure::kBadFormat, "the OpenVDB file is damaged or cut short"},
      {writeBytes("header.vdb", {bytes.begin(), bytes.begin() + 40}), LoadFailure::kBadFormat,
       "the OpenVDB file is damaged or cut short"},
      {writeBytes("corrupt.vdb", corrupt), LoadFailure::kBadFormat,
       "the OpenVDB file is damaged or cut short"},
      {folder_.Path() / "missing.vdb", LoadFailure::kCannotOpen,
       "the file could not be opened: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    const OpenedSource opened = OpenVdbGrid(c.path, {});
    EXPECT_EQ(opened.outcome.failure, c.failure);
    // rfind from position 0 can match nowhere but at the start, so a result of 0 means that the
    // reason begins with the expected text.
    EXPECT_EQ(opened.outcome.reason.rfind(c.reasonStart, 0), 0u) << opened.outcome.reason;
    EXPECT_FALSE(opened.source);
    // Listing must refuse the same files in the same way as opening, and return no partial list.
    const VdbListing listing = ListVdbGrids(c.path);
    EXPECT_EQ(listing.outcome.failure, c.failure);
    EXPECT_EQ(listing.outcome.reason.rfind(c.reasonStart, 0), 0u) << listing.outcome.reason;
    EXPECT_TRUE(listing.grids.empty());
  }
}

TEST(VdbLibraryVersion, NamesOpenVdbsRelease) {
  // The major release alone is pinned, leaving the rest of the version free. value_or makes a
  // missing version fail the comparison instead of being dereferenced.
  EXPECT_EQ(VdbLibraryVersion().value_or("").substr(0, 3), "10.");
}

}  // namespace
}  // namespace voxloom
