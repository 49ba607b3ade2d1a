#pragma once

// Turning any SampleSource into a Volume: the one mapping of samples onto cells, shared by
// every format that is not voxel text.

#include <optional>

#include "core/sources/sample_source.h"
#include "core/text/load_result.h"
#include "core/text/read_settings.h"
#include "core/text/value_range.h"
#include "core/volume/volume.h"

namespace voxloom {

// Reads every slice of source into volume, resized to the source's sizes at the volume's own
// depth. With a range, each sample is mapped through it as RangeMapping describes; without
// one, whole-number samples are clamped into the depth, and a source of real samples is
// refused (kNeedsRange) before a slice is read. Either way clampedCells counts the samples
// that were clamped. A NaN or infinite sample fails the load (kBadField), naming its cell.
// progress, when set, is told the bytes of samples read so far, slice by slice, of
// SampleBytes(type) times the cell count; cellsFinal, when set, is told 0 once the grid is
// sized and then the cells stored for good after each slice, as a text's read tells it (so
// that a save can write them behind the load). On failure the volume holds what was stored
// before it, or stays as it was when its grid could not be sized. No exception escapes.
LoadResult LoadSamples(SampleSource& source, Volume& volume,
                       const std::optional<ValueRange>& range = std::nullopt,
                       const ReadProgress& progress = {}, const FinalCells& cellsFinal = {});

// Reads every slice of source, keeping only the smallest and largest sample, in foundRange;
// no grid is allocated. A NaN or infinite sample fails it as it fails LoadSamples.
LoadResult FindSampleRange(SampleSource& source, const ReadProgress& progress = {});

}  // namespace voxloom
