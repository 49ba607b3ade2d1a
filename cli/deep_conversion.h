#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/file_identity.h"
#include "cli/input_kind.h"
#include "cli/output.h"
#include "cli/range_option.h"
#include "cli/run_options.h"
#include "cli/transform_volume.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/volume.h"
#include "core/text/read_settings.h"
#include "core/text/value_range.h"

namespace voxloom::cli {

// How convert maps an input's values when --depth or --range is given.
struct DeepMapping {
  // --depth; without it the input's own: 8 bits for text, a df3 file's depth, the depth that
  // keeps every value of a source's whole-number samples (u8 8 bits, u16 16), else 8.
  std::optional<CellDepth> depth;
  // Real values through this range; without one, whole numbers clamped into the depth.
  std::optional<ValueRange> range;
  // The range is each input's own, found by a first read of it (--range auto).
  bool ownRange = false;
  // The range was found by a first read of every input (--range auto-all).
  bool batchRange = false;
};

// The mapping that --depth and --range ask for, for these inputs; nothing when they ask for
// none (the input's own depth, whole numbers), or, with the usage error in error, when they cannot be read so
// (a --range that reads each input twice over a pipe, say). range gets --range as parsed.
std::optional<DeepMapping> MappingOf(const MappingOptions& options,
                                     const std::vector<std::string>& inputs,
                                     std::optional<RangeOption>& range, std::string& error);

// An input read as a mapping asks: its cells, the reader's outcome, and what to say of it.
struct MappedInput {
  Volume volume;
  LoadResult loaded;
  // The errors when the input could not be read (or its range found, or the file changed
  // between the two reads of --range auto), else as notes the range it was found to have, that
  // a constant input maps to 0, and how many cells were clamped.
  InputReport report;
};

// Reads input, of whichever kind KindOf says, at mapping's depth and through its range,
// finding the range first for --range auto: the one read of every input behind every
// subcommand. convert says the notes as a
// conversion does ("--depth 16 keeps their values", "nothing written"), not as a report of
// what convert would do; measured is as for ConvertDeep.
MappedInput ReadMapped(const std::string& input, const DeepMapping& mapping,
                       unsigned readerThreads, const ReadProgress& progress,
                       const InputFormat& format, std::optional<FileIdentity> measured,
                       bool convert);

// MappingOf for a subcommand that reads each input on its own and writes no df3 (check, inspect,
// preview, named by command): --range auto-all, one range over a batch, is a usage error too.
// The mapping is the default one (the input's own depth, whole numbers) when none is asked for.
DeepMapping MappingOfEach(const MappingOptions& options, const std::vector<std::string>& inputs,
                          const std::string& command, std::string& error);

// Converts input (read as format says) to output as outputFormat, at mapping's depth and
// through its range, mirrored and padded as transforms say. The report holds the reader's or
// writer's error, and as notes the range an input was found to have, that a constant input
// maps to 0, and how many cells were clamped.
// Where the range was found by reading the input before, nothing is written unless the input
// is still the file it was then: measured holds its identity before the batch's first read
// (--range auto-all); --range auto takes it here.
InputReport ConvertDeep(const std::string& input, const OutputTarget& output,
                        VolumeFormat outputFormat, const DeepMapping& mapping,
                        const VolumeTransforms& transforms,
                        unsigned readerThreads, const ReadProgress& progress,
                        const InputFormat& format, std::optional<FileIdentity> measured);

// The range of input's values, for a batch's one range (--range auto-all), and the
// identity of the input before it was read; the report holds the reader's error when there is
// no range, and load, when given, the reader's outcome. An input of a kind other than text
// is read from opened when it is set (the source the second read will read too), else opened.
InputReport FindInputRange(const std::string& input, unsigned readerThreads,
                           const ReadProgress& progress, const InputFormat& format,
                           std::optional<ValueRange>& range,
                           std::optional<FileIdentity>& identity, LoadResult* load = nullptr,
                           SampleSource* opened = nullptr);

// Why a range found by a first read cannot be mapped.
std::string TooWideMessage(const ValueRange& range);

// "every value is V; all cells are 0", for a range whose ends are equal; else empty.
std::string ConstantNote(const ValueRange& range);

}  // namespace voxloom::cli
