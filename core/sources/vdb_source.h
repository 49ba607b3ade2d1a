#pragma once

// OpenVDB files (.vdb), as Blender's fluid caches and Houdini write them: the list of their
// grids, and one grid opened as a SampleSource over a box of its index space. Only the file
// that implements this includes OpenVDB, and a build without it refuses every .vdb file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sources/sample_source.h"
#include "core/text/load_result.h"

namespace voxloom {

// A box of index space, both corners included.
struct VdbBox {
  std::array<std::int32_t, 3> min{};
  std::array<std::int32_t, 3> max{};
};

// What a file says of one of its grids.
struct VdbGridInfo {
  std::string name;
  // OpenVDB's name of the value type: "float", "double", "int32", "vec3s", ...
  std::string valueType;
  // Its values were written as 16-bit halves (read back as floats).
  bool savedAsHalf = false;
  // One number per voxel (not a vector): what a grid is chosen by when none is named.
  bool scalar = false;
  std::uint64_t activeVoxels = 0;
  // The smallest box holding every active voxel; nothing for a grid with none.
  std::optional<VdbBox> activeBox;
  // The world size of a voxel along x, y and z, as the transform gives it at the origin.
  std::array<double, 3> voxelSize{};
  // The world position of index (0, 0, 0): the centre of that voxel.
  std::array<double, 3> origin{};
  // The index-to-world matrix, row by row, in OpenVDB's form (a point is a row vector times
  // it, the translation in the last row); and whether it is one of scale and translation only.
  std::array<double, 16> transform{};
  bool axisAligned = true;
  // The value of every voxel outside the active set, as text ("0", "0.5", "(0, 0, 0)").
  std::string background;
};

// Every grid of a file, in the file's order, or why there is none: kCannotOpen with the
// system's reason, kBadFormat for a file that is not an OpenVDB file, is damaged or cut short,
// kNoMemory. Each grid is read whole to find its active voxels, one grid at a time.
struct VdbListing {
  std::vector<VdbGridInfo> grids;
  LoadResult outcome;
};
VdbListing ListVdbGrids(const std::filesystem::path& path);

// Which value of a vector grid a sample is.
enum class VdbComponent : std::uint8_t { kX, kY, kZ, kLength };

// Which grid to open, and how.
struct VdbGridChoice {
  // The grid's name; empty chooses the grid named "density", or else the file's only scalar grid.
  std::string grid;
  // The box of index space the volume covers; nothing covers the grid's active voxels.
  std::optional<VdbBox> box;
  // Needed for a vector grid, refused for a scalar one. The components are the grid's own,
  // whatever zUp says.
  std::optional<VdbComponent> component;
  // The grid's world has z up in a right-handed frame (Blender, Houdini): its y and z are
  // swapped, which turns it into POV-Ray's left-handed frame with y up, the right way round.
  // Without it the index axes are POV-Ray's as they stand.
  bool zUp = false;
};

// Where an opened grid's volume lies in the world, in the volume's (POV-Ray's) axes: the box
// from the outer corner of its first voxel to that of its last, so that grids and frames of
// one simulation placed by it line up. For a transform with rotation or shear, the box
// holding the volume's corners.
struct VdbPlacement {
  std::array<double, 3> min{};
  std::array<double, 3> max{};
};

// The chosen grid of the file as a source of samples: float, half and double grids and vector
// components give real samples (f32 or f64), int32 grids i32. Each voxel of the box outside
// the active set is the grid's background. The file is read and closed here; the source holds
// the grid's tree. Fails with kCannotOpen, kBadFormat (not an OpenVDB file, damaged, no such
// grid, no grid to choose, a value type or component it cannot give), kBadSize (an empty grid
// with no box, a box of more than kMaxCells voxels), kNoMemory. placement, when set, receives
// where the volume lies.
OpenedSource OpenVdbGrid(const std::filesystem::path& path, const VdbGridChoice& choice,
                         VdbPlacement* placement = nullptr);

// The OpenVDB release this build reads files with ("10.0.1"), or nothing when it was built
// without OpenVDB.
std::optional<std::string> VdbLibraryVersion();

}  // namespace voxloom
