#pragma once

#include <optional>
#include <string>

#include "cli/batch.h"
#include "cli/file_identity.h"
#include "cli/output_naming.h"
#include "cli/transform_volume.h"
#include "core/volume/cell.h"
#include "core/text/read_settings.h"
#include "core/text/value_range.h"

namespace voxloom::cli {

// How convert maps an input's values when --depth or --range is given.
struct DeepMapping {
  CellDepth depth = CellDepth::k8;
  // Real values through this range; without one, whole numbers clamped into the depth.
  std::optional<ValueRange> range;
  // The range is each input's own, found by a first read of it (--range auto).
  bool ownRange = false;
  // The range was found by a first read of every input (--range auto-all).
  bool batchRange = false;
};

// Converts input to output at mapping's depth and through its range, mirrored and padded as
// transforms say. The report holds the reader's or writer's error, and as notes the range an
// input was found to have, that a constant input maps to 0, and how many cells were clamped.
// Where the range was found by reading the input before, nothing is written unless the input
// is still the file it was then: measured holds its identity before the batch's first read
// (--range auto-all); --range auto takes it here.
InputReport ConvertDeep(const std::string& input, const OutputTarget& output,
                        const DeepMapping& mapping, const VolumeTransforms& transforms,
                        unsigned readerThreads, const ReadProgress& progress,
                        const TextLayout& layout, std::optional<FileIdentity> measured);

// The range of input's real values, for a batch's one range (--range auto-all), and the
// identity of the input before it was read; the report holds the reader's error when there is
// no range.
InputReport FindInputRange(const std::string& input, unsigned readerThreads,
                           const ReadProgress& progress, const TextLayout& layout,
                           std::optional<ValueRange>& range,
                           std::optional<FileIdentity>& identity);

// Why a range found by a first read cannot be mapped.
std::string TooWideMessage(const ValueRange& range);

// "every value is V; all cells are 0", for a range whose ends are equal; else empty.
std::string ConstantNote(const ValueRange& range);

}  // namespace voxloom::cli
