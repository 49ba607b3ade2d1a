#include "cli/deep_conversion.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/diagnostics.h"
#include "cli/range_option.h"
#include "cli/read_input.h"
#include "cli/save_output.h"
#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"

namespace voxloom::cli {
namespace {

// The progress of one of two reads of the same input, as halves of the whole: the meter only
// ever sees the bytes consumed grow.
ReadProgress HalfOf(const ReadProgress& progress, std::optional<std::uint64_t> size,
                    bool second) {
  if (!progress) return {};
  const std::uint64_t before = second && size ? *size / 2 : 0;
  return [progress, before](std::uint64_t consumed) { progress(before + consumed / 2); };
}

}  // namespace

std::string TooWideMessage(const ValueRange& range) {
  return "range " + FormatRange(range) + ": " + std::string(kTooWide) + "; give --range MIN:MAX";
}

std::string ConstantNote(const ValueRange& range) {
  if (range.min != range.max) return "";
  return "every value is " + FormatReal(range.min) + "; all cells are 0";
}

InputReport FindInputRange(const std::string& input, unsigned readerThreads,
                           const ReadProgress& progress, const TextLayout& layout,
                           std::optional<ValueRange>& range,
                           std::optional<FileIdentity>& identity) {
  InputReport report;
  identity = IdentityOf(input);
  // Standard input, a regular file here, is read through the offset the shell left: it is put
  // back where it stood, so that the second read sees the same bytes.
  const off_t start =
      InputPath(input) == kStandardInputPath ? lseek(STDIN_FILENO, 0, SEEK_CUR) : off_t{-1};
  const RangeResult found =
      FindValueRange(InputPath(input), InputReadSettings(readerThreads, progress, layout));
  if (start >= 0 && lseek(STDIN_FILENO, start, SEEK_SET) != start && found.load.ok) {
    report.errors = FileMessage(input, std::string("standard input could not be read again: ") +
                                           std::strerror(errno));
    report.failed = true;
    return report;
  }
  if (!found.load.ok) {
    report.errors = ConvertFailureMessage(input, found.load);
    report.failed = true;
    return report;
  }
  range = found.range;
  return report;
}

InputReport ConvertDeep(const std::string& input, const OutputTarget& output,
                        const DeepMapping& mapping, const VolumeTransforms& transforms,
                        unsigned readerThreads, const ReadProgress& progress,
                        const TextLayout& layout, std::optional<FileIdentity> measured) {
  InputReport report;
  std::optional<ValueRange> range = mapping.range;
  const std::optional<std::uint64_t> size = InputSize(input);
  if (mapping.ownRange) {
    report = FindInputRange(input, readerThreads, HalfOf(progress, size, false), layout, range,
                            measured);
    if (report.failed) return report;
    if (!range->IsMappable()) {
      report.errors = FileMessage(input, TooWideMessage(*range));
      report.failed = true;
      return report;
    }
    report.notes += FileMessage(input, "range " + FormatRange(*range));
    if (const std::string note = ConstantNote(*range); !note.empty()) {
      report.notes += FileMessage(input, note);
    }
  }
  const ReadProgress readProgress = mapping.ownRange ? HalfOf(progress, size, true) : progress;
  const ParallelReadSettings settings = InputReadSettings(readerThreads, readProgress, layout);

  Volume volume(mapping.depth);
  const LoadResult loaded = range ? ReadVoxelText(InputPath(input), volume, *range, settings)
                                  : ReadVoxelText(InputPath(input), volume, settings);
  if (loaded.ok && (mapping.ownRange || mapping.batchRange) &&
      (!measured || IdentityOf(input) != *measured)) {
    report.errors = FileMessage(input, std::string("the file changed between the two reads of "
                                                   "--range ") +
                                           (mapping.ownRange ? "auto" : "auto-all") +
                                           "; nothing written");
    report.failed = true;
    return report;
  }
  if (loaded.ok) report.notes += ClampedNote(input, loaded, mapping.depth, range, true);
  FinishConversion(input, loaded, transforms, volume, output, report);
  return report;
}

}  // namespace voxloom::cli
