#pragma once

#include <cstdint>
#include <filesystem>

#include "core/volume/volume.h"
#include "core/text/read_settings.h"
#include "core/text/value_range.h"
#include "core/text/voxel_text_reader.h"

namespace voxloom {

// Readers of voxel text into cells of any depth. The text, its separators, its sizes and the
// outcome are exactly those of ReadVoxelText (sizes are always whole numbers, the surplus after
// the last value is never read, a failure says where and why, large files are read by threads
// with the outcome of one thread); only what a value field may hold and what a cell gets differ.
// On failure the volume holds what was stored before it, or stays as it was when its grid
// could not be sized. No exception escapes.

// Whole-number value fields, each clamped into the volume's depth (0..255, 0..65535 or
// 0..4294967295) and counted in clampedCells when it is; for depth 8 the cells ReadVoxelText
// stores.
LoadResult ReadVoxelText(const std::filesystem::path& path, DeepVolume& volume,
                         const ParallelReadSettings& settings = {});

// Real value fields (see ParseRealNumber), mapped through range onto the volume's depth as
// RangeMapping describes; clampedCells counts the values outside the range. A field that is not
// a real number (NaN, an infinity, hex, text) or too large for a double fails the read; a range
// that is not mappable (ValueRange::IsMappable) fails it before the file is opened, leaving the
// volume as it was.
LoadResult ReadVoxelText(const std::filesystem::path& path, DeepVolume& volume,
                         const ValueRange& range, const ParallelReadSettings& settings = {});

// The outcome of FindValueRange.
struct RangeResult {
  LoadResult load;
  // The smallest and the largest value of the cells, when load.ok.
  ValueRange range;
};

// Reads the real values of a voxel text as the mapped ReadVoxelText does, keeping only their
// smallest and largest: no grid is allocated, though a volume of more than kMaxCells cells is
// refused as the grid would be.
RangeResult FindValueRange(const std::filesystem::path& path,
                           const ParallelReadSettings& settings = {});

}  // namespace voxloom
