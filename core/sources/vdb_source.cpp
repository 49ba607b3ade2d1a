/*
 * Lists the grids of an OpenVDB file, or opens one of them as a source of slices that looks voxels
 * up in the grid's tree on demand. Both entry points first check the file's magic bytes, then read
 * all grids inside Guarded, which turns exceptions into a LoadResult. Opening goes on to choose a
 * grid, settle and check the box, and build a GridSource typed for the grid's values. Index-space
 * boxes stay in the grid's own axes; y and z are swapped for zUp only where sizes, slices and
 * world positions are worked out.
 */
#include "core/sources/vdb_source.h"

// The one file of voxloom that includes OpenVDB: it takes half a gigabyte to compile.
#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <utility>

#include "core/volume/volume.h"

namespace voxloom {
namespace {

// The first eight bytes of every OpenVDB file: the number 0x56444220 ("VDB "), little-endian.
constexpr unsigned char kVdbMagic[8] = {0x20, 0x42, 0x44, 0x56, 0, 0, 0, 0};

LoadResult Failed(LoadFailure kind, std::string reason) {
  LoadResult result;
  result.failure = kind;
  result.reason = std::move(reason);
  return result;
}

LoadResult Succeeded() {
  LoadResult result;
  result.failure = LoadFailure::kNone;
  return result;
}

LoadResult Damaged() {
  return Failed(LoadFailure::kBadFormat, "the OpenVDB file is damaged or cut short");
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A missing file and one of another kind are told apart here, in the words of the other
// readers, before OpenVDB would throw the same exception for both.
LoadResult CheckVdbFile(const std::filesystem::path& path) {
  // The pointer closes the file on every return path, before OpenVDB opens it again.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    return Failed(LoadFailure::kCannotOpen,
                  std::string("the file could not be opened: ") + std::strerror(errno));
  }
  unsigned char magic[sizeof kVdbMagic];
  const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
  // A short count alone may just mean a short file; ferror separates a failing read from that. A
  // file of 5 bytes goes on to the next test and is reported as not OpenVDB.
  if (got < sizeof magic && std::ferror(file.get())) {
    return Failed(LoadFailure::kCannotRead,
                  std::string("the file could not be read: ") + std::strerror(errno));
  }
  // The length is tested first so that memcmp does not look at bytes that were not read.
  if (got < sizeof magic || std::memcmp(magic, kVdbMagic, sizeof magic) != 0) {
    return Failed(LoadFailure::kBadFormat, "not an OpenVDB file");
  }
  return Succeeded();
}

// Runs body, which may throw whatever OpenVDB throws, and turns each exception into the
// failure it means: a file that passed CheckVdbFile and still cannot be read is damaged.
template <typename Body>
LoadResult Guarded(Body&& body) noexcept {
  // bad_alloc comes first because it is itself a std::exception and would otherwise be reported as
  // damage. The last handler catches whatever is thrown outside that family.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Failed(LoadFailure::kNoMemory, "out of memory");
  } catch (const std::exception& error) {
    return Failed(LoadFailure::kBadFormat,
                  std::string("the OpenVDB file is damaged or cut short (") + error.what() + ")");
  } catch (...) {
    return Damaged();
  }
}

// Every grid of the file, after CheckVdbFile passed; null with failure set when the file ends
// early. OpenVDB reads past the end of a file without a word, as if the rest held zeros, so
// it reads from a stream of ours, whose state tells.
openvdb::GridPtrVecPtr ReadGrids(const std::filesystem::path& path, LoadResult& failure) {
  // Registers the grid and transform types, without which OpenVDB cannot build what it reads.
  // Repeated calls do no harm.
  openvdb::initialize();
  std::ifstream in(path, std::ios::binary);
  // The constructor reads the grids at once; false turns off delayed loading, so no voxel data is
  // fetched from the file later, after in has closed.
  openvdb::io::Stream stream(in, false);
  // Tested after the read, this covers both a file that failed to open and one that ended too
  // soon, as reading past the end sets the stream's fail state.
  if (!in) {
    failure = Damaged();
    return nullptr;
  }
  return stream.getGrids();
}

// The grid types read as samples without a component, and those read with one.
using ScalarGrids = openvdb::TypeList<openvdb::FloatGrid, openvdb::DoubleGrid, openvdb::Int32Grid>;
using VectorGrids = openvdb::TypeList<openvdb::Vec3SGrid, openvdb::Vec3DGrid, openvdb::Vec3IGrid>;

// apply reports whether the grid's type is in the list, so the function it is given has nothing to
// do.
bool IsScalar(const openvdb::GridBase& grid) {
  return grid.apply<ScalarGrids>([](const auto&) {});
}

VdbGridInfo DescribeGrid(const openvdb::GridBase& grid) {
  VdbGridInfo info;
  info.name = grid.getName();
  info.valueType = grid.valueType();
  info.savedAsHalf = grid.saveFloatAsHalf();
  info.scalar = IsScalar(grid);
  info.activeVoxels = grid.activeVoxelCount();
  // A grid without active voxels has an empty box, and activeBox then stays unset.
  if (const openvdb::CoordBBox box = grid.evalActiveVoxelBoundingBox(); !box.empty()) {
    info.activeBox = VdbBox{{box.min().x(), box.min().y(), box.min().z()},
                            {box.max().x(), box.max().y(), box.max().z()}};
  }
  const openvdb::math::Transform& transform = grid.transform();
  const openvdb::Vec3d voxelSize = transform.voxelSize();
  const openvdb::Vec3d origin = transform.indexToWorld(openvdb::Vec3d(0, 0, 0));
  const openvdb::Mat4d matrix = transform.baseMap()->getAffineMap()->getMat4();
  for (int axis = 0; axis < 3; ++axis) {
    info.voxelSize[axis] = voxelSize[axis];
    info.origin[axis] = origin[axis];
  }
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Element (row, column) goes to row * 4 + column, so the translation, in row 3, lands at 12,
      // 13 and 14. Only off-diagonal elements of the upper 3 x 3 part count as rotation or shear.
      info.transform[row * 4 + column] = matrix(row, column);
      if (row < 3 && column < 3 && row != column && matrix(row, column) != 0) {
        info.axisAligned = false;
      }
    }
  }
  // A frustum transform is not linear, yet its matrix may look diagonal, so the matrix alone
  // cannot settle this.
  info.axisAligned = info.axisAligned && transform.isLinear();
  std::ostringstream background;
  // Keeps the decimal point a point, whatever the program's locale.
  background.imbue(std::locale::classic());
  // The background has the grid's value type, so it is reached through the typed grid. For a type
  // outside the list nothing is written and the text stays empty.
  grid.apply<openvdb::GridTypes>(
      [&background](const auto& typed) { background << typed.background(); });
  info.background = background.str();
  return info;
}

// The chosen grid among the file's, or null with the reason in failure.
openvdb::GridBase::ConstPtr ChooseGrid(const openvdb::GridPtrVec& grids, const std::string& wanted,
                                       LoadResult& failure) {
  std::string names;
  std::vector<openvdb::GridBase::ConstPtr> scalars;
  for (const openvdb::GridBase::Ptr& grid : grids) {
    // The first grid of that name wins if several share it. A grid named "density" is taken
    // whatever its type; SourceOf decides later whether it can be read.
    if (grid->getName() == (wanted.empty() ? "density" : wanted)) return grid;
    names += (names.empty() ? "" : ", ") + Quoted(grid->getName());
    if (IsScalar(*grid)) scalars.push_back(grid);
  }
  // Tested first, so that an empty file is not reported as merely lacking a certain name.
  if (grids.empty()) {
    failure = Failed(LoadFailure::kBadFormat, "the file holds no grids");
  } else if (!wanted.empty()) {
    failure = Failed(LoadFailure::kBadFormat,
                     "the file holds no grid named " + Quoted(wanted) + "; its grids: " + names);
  } else if (scalars.size() == 1) {
    // Reached when no name was given and no grid is called "density". With a float grid "heat" and
    // a vector grid "vel", "heat" is chosen; a second float grid would make the choice ambiguous
    // and fail.
    return scalars.front();
  } else {
    failure = Failed(LoadFailure::kBadFormat,
                     std::string("the file holds no grid named \"density\" and ") +
                         (scalars.empty() ? "no" : "several") +
                         " grids of single values to choose from; its grids: " + names);
  }
  return nullptr;
}

// The volume's sizes along POV-Ray's x, y and z for a box of index space.
std::array<std::int64_t, 3> VolumeSizes(const VdbBox& box, bool zUp) {
  std::array<std::int64_t, 3> sizes{};
  for (int axis = 0; axis < 3; ++axis) {
    // Both corners count, so -2 to 5 gives 8. The 64-bit arithmetic holds even the span of the
    // full int32 range, and reversed corners give a size below 1, which OpenVdbGrid refuses.
    sizes[axis] = std::int64_t{box.max[axis]} - box.min[axis] + 1;
  }
  // A box of 10 x 20 x 30 in the grid's axes becomes a volume of 10 x 30 x 20.
  if (zUp) std::swap(sizes[1], sizes[2]);
  return sizes;
}

VdbPlacement PlaceBox(const openvdb::math::Transform& transform, const VdbBox& box, bool zUp) {
  VdbPlacement placement;
  bool first = true;
  // Voxel centres lie on whole index coordinates, so the volume reaches half a voxel further.
  for (int corner = 0; corner < 8; ++corner) {
    openvdb::Vec3d index;
    for (int axis = 0; axis < 3; ++axis) {
      // Bit 0 of corner picks the x side, bit 1 the y side, bit 2 the z side: corner 5 is high x,
      // low y, high z. All eight are needed because under rotation any of them may be the
      // outermost.
      index[axis] = (corner >> axis & 1) ? box.max[axis] + 0.5 : box.min[axis] - 0.5;
    }
    openvdb::Vec3d world = transform.indexToWorld(index);
    // The swap follows the transform, since it is the world's axes that change places, not the
    // index axes.
    if (zUp) std::swap(world[1], world[2]);
    for (int axis = 0; axis < 3; ++axis) {
      // The first corner seeds both bounds, so the zeros they start with do not stretch the box.
      // Indices 0 to 9 at a voxel size of 0.1 with no offset reach from -0.05 to 0.95.
      placement.min[axis] = first ? world[axis] : std::min(placement.min[axis], world[axis]);
      placement.max[axis] = first ? world[axis] : std::max(placement.max[axis], world[axis]);
    }
    first = false;
  }
  return placement;
}

// A grid read as samples: Take turns one of its values into a Sample.
template <typename Grid, typename Sample, typename Take>
class GridSource final : public SampleSource {
 public:
  GridSource(typename Grid::ConstPtr grid, const VdbBox& box, bool zUp, SampleType type,
             Take take)
      : grid_(std::move(grid)), box_(box), zUp_(zUp), type_(type), take_(take) {
    const std::array<std::int64_t, 3> sizes = VolumeSizes(box, zUp);
    // The narrowing loses nothing, because OpenVdbGrid has refused sizes above INT32_MAX before it
    // builds a source.
    for (int axis = 0; axis < 3; ++axis) sizes_[axis] = static_cast<std::int32_t>(sizes[axis]);
  }

  std::array<std::int32_t, 3> Sizes() const noexcept override { return sizes_; }
  SampleType Type() const noexcept override { return type_; }

  // Writes one sample per voxel, x fastest and then y. slice must have room for Sizes()[0] *
  // Sizes()[1] samples and z must lie below Sizes()[2]; neither is checked here.
  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) override {
    failure = Guarded([&] {
      // The accessor remembers the tree nodes it visited last, which makes lookups of neighbouring
      // voxels cheap. Each call makes its own, so calls share no such state.
      const auto accessor = grid_->getConstAccessor();
      const typename Grid::ValueType& background = grid_->background();
      typename Grid::ValueType value;
      std::byte* out = slice.data();
      for (std::int32_t y = 0; y < sizes_[1]; ++y) {
        // POV-Ray's y and z are the grid's z and y when its world has z up.
        const std::int32_t j = box_.min[1] + (zUp_ ? z : y);
        // With zUp, slice z = 4 and row y = 2 read the grid's y at box minimum + 4 and its z at
        // box minimum + 2.
        const std::int32_t k = box_.min[2] + (zUp_ ? y : z);
        for (std::int32_t x = 0; x < sizes_[0]; ++x) {
          const openvdb::Coord ijk(box_.min[0] + x, j, k);
          // probeValue returns whether the voxel is active. An inactive voxel may store something
          // other than the background, as inside a level set, so its own value is passed over.
          const Sample sample = take_(accessor.probeValue(ijk, value) ? value : background);
          // Copied bytewise, since a span of bytes promises no alignment for Sample.
          std::memcpy(out, &sample, sizeof sample);
          out += sizeof sample;
        }
      }
      return Succeeded();
    });
    return failure.ok();
  }

 private:
  // Shared ownership keeps the tree alive after the list of grids read from the file is gone.
  typename Grid::ConstPtr grid_;
  VdbBox box_;
  bool zUp_;
  // Must describe the same type as Sample, as ReadSlice writes Sample's bytes and the reader of
  // the slice relies on Type(). SourceOf picks the two together.
  SampleType type_;
  Take take_;
  std::array<std::int32_t, 3> sizes_{};
};

// Lets the compiler deduce Take, as the type of a lambda cannot be written out.
template <typename Grid, typename Sample, typename Take>
std::unique_ptr<SampleSource> MakeSource(const std::shared_ptr<const Grid>& grid,
                                         const VdbBox& box, bool zUp, SampleType type, Take take) {
  return std::make_unique<GridSource<Grid, Sample, Take>>(grid, box, zUp, type, take);
}

template <typename Scalar>
constexpr SampleType SampleTypeOf() {
  if constexpr (std::is_same_v<Scalar, float>) {
    return SampleType::kF32;
  } else if constexpr (std::is_same_v<Scalar, double>) {
    return SampleType::kF64;
  } else {
    // A grid type added to the lists with another element type stops the build here, so it cannot
    // be read as int32 by mistake.
    static_assert(std::is_same_v<Scalar, std::int32_t>);
    return SampleType::kI32;
  }
}

// The source of the grid's values, or of the chosen component of its vectors; null with the
// reason in failure when the grid's type or the component does not fit.
std::unique_ptr<SampleSource> SourceOf(const openvdb::GridBase::ConstPtr& grid, const VdbBox& box,
                                       const VdbGridChoice& choice, LoadResult& failure) {
  std::unique_ptr<SampleSource> source;
  const std::string name = Quoted(grid->getName());
  // apply returns true when the type matches, even if the function returns early without a source.
  // The two flags thus remember what kind of grid it was, for the messages at the end.
  const bool scalar = grid->apply<ScalarGrids>([&](const auto& typed) {
    using Value = typename std::decay_t<decltype(typed)>::ValueType;
    if (choice.component) return;
    source = MakeSource<std::decay_t<decltype(typed)>, Value>(
        openvdb::gridConstPtrCast<std::decay_t<decltype(typed)>>(grid), box, choice.zUp,
        SampleTypeOf<Value>(), [](const Value& value) { return value; });
  });
  const bool vector = grid->apply<VectorGrids>([&](const auto& typed) {
    using TypedGrid = std::decay_t<decltype(typed)>;
    using Element = typename TypedGrid::ValueType::value_type;
    if (!choice.component) return;
    const auto cast = openvdb::gridConstPtrCast<TypedGrid>(grid);
    // The length is worked out in double and given as f64 for every vector type, so (3, 4, 0)
    // gives 5 even from an integer grid. Converting before squaring keeps large integers from
    // overflowing.
    if (*choice.component == VdbComponent::kLength) {
      source = MakeSource<TypedGrid, double>(
          cast, box, choice.zUp, SampleType::kF64,
          [](const typename TypedGrid::ValueType& value) {
            const double x = value[0], y = value[1], z = value[2];
            return std::sqrt(x * x + y * y + z * z);
          });
    } else {
      // Relies on kX, kY and kZ being 0, 1 and 2, the vector's own indices. The component keeps
      // the grid's axes, so kZ under zUp is still the grid's z.
      const int axis = static_cast<int>(*choice.component);
      source = MakeSource<TypedGrid, Element>(
          cast, box, choice.zUp, SampleTypeOf<Element>(),
          [axis](const typename TypedGrid::ValueType& value) { return value[axis]; });
    }
  });
  if (source) return source;
  if (scalar) {
    failure = Failed(LoadFailure::kBadFormat, "grid " + name + " holds single values (" +
                                                  grid->valueType() + "), not vectors");
  } else if (vector) {
    failure = Failed(LoadFailure::kBadFormat, "grid " + name + " holds vectors (" +
                                                  grid->valueType() +
                                                  "): a component must be chosen");
  } else {
    failure = Failed(LoadFailure::kBadFormat, "grid " + name + " holds values of type " +
                                                  grid->valueType() +
                                                  ", which cannot be read as samples");
  }
  return nullptr;
}

}  // namespace

VdbListing ListVdbGrids(const std::filesystem::path& path) {
  VdbListing listing;
  listing.outcome = CheckVdbFile(path);
  if (!listing.outcome.ok()) return listing;
  listing.outcome = Guarded([&] {
    LoadResult failure;
    const openvdb::GridPtrVecPtr grids = ReadGrids(path, failure);
    if (!grids) return failure;
    for (const openvdb::GridBase::Ptr& grid : *grids) listing.grids.push_back(DescribeGrid(*grid));
    return Succeeded();
  });
  // If a later grid throws, those already described are dropped, so a failed listing comes back
  // empty.
  if (!listing.outcome.ok()) listing.grids.clear();
  return listing;
}

OpenedSource OpenVdbGrid(const std::filesystem::path& path, const VdbGridChoice& choice,
                         VdbPlacement* placement) {
  OpenedSource opened;
  opened.outcome = CheckVdbFile(path);
  if (!opened.outcome.ok()) return opened;
  opened.outcome = Guarded([&] {
    LoadResult failure;
    const openvdb::GridPtrVecPtr grids = ReadGrids(path, failure);
    if (!grids) return failure;
    const openvdb::GridBase::ConstPtr grid = ChooseGrid(*grids, choice.grid, failure);
    if (!grid) return failure;
    const std::string name = grid->getName();
    VdbBox box;
    // A given box is used as it stands and need not overlap the active voxels; whatever lies
    // outside them reads as background.
    if (choice.box) {
      box = *choice.box;
    } else if (const openvdb::CoordBBox active = grid->evalActiveVoxelBoundingBox();
               !active.empty()) {
      box = {{active.min().x(), active.min().y(), active.min().z()},
             {active.max().x(), active.max().y(), active.max().z()}};
    } else {
      return Failed(LoadFailure::kBadSize, "grid " + Quoted(name) + " has no active voxels");
    }
    const std::array<std::int64_t, 3> sizes = VolumeSizes(box, choice.zUp);
    // Has to come before the size check below, which divides by the product of two sizes and needs
    // it to be above zero.
    if (std::any_of(sizes.begin(), sizes.end(), [](std::int64_t size) { return size < 1; })) {
      return Failed(LoadFailure::kBadSize, "the box's last corner lies below its first");
    }
    // With each size below 2^31 the product of two fits, and the third is checked by division.
    const auto tooBig = [&] {
      if (std::any_of(sizes.begin(), sizes.end(),
                      [](std::int64_t size) { return size > INT32_MAX; })) {
        return true;
      }
      // Multiplying all three sizes could overflow 64 bits, so the third is compared with a
      // quotient. For an area of 1,000,000 it may be at most kMaxCells / 1,000,000, rounded down.
      const auto area = static_cast<std::uint64_t>(sizes[0] * sizes[1]);
      return area > kMaxCells || static_cast<std::uint64_t>(sizes[2]) > kMaxCells / area;
    };
    if (tooBig()) {
      return Failed(LoadFailure::kBadSize,
                    "the box of " + std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) +
                        " x " + std::to_string(sizes[2]) + " voxels is too big to hold");
    }
    opened.source = SourceOf(grid, box, choice, failure);
    if (!opened.source) return failure;
    // Written after everything that reports a failure by return, so in those cases the caller's
    // placement is left as it was.
    if (placement) *placement = PlaceBox(grid->transform(), box, choice.zUp);
    return Succeeded();
  });
  // Should something throw after the source was made, it is released here, so a failed outcome
  // carries no source.
  if (!opened.outcome.ok()) opened.source.reset();
  return opened;
}

std::optional<std::string> VdbLibraryVersion() { return openvdb::getLibraryVersionString(); }

}  // namespace voxloom
