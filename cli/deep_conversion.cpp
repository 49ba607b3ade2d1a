#include "cli/deep_conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/diagnostics.h"
#include "cli/image_stack_input.h"
#include "cli/output.h"
#include "cli/range_option.h"
#include "cli/read_input.h"
#include "cli/shown_name.h"
#include "cli/standard_stream.h"
#include "cli/system.h"
#include "core/sources/load_samples.h"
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

// The range of an input's values by a first read, in the outcome's foundRange.
LoadResult FindRangeOf(const std::string& input, unsigned readerThreads,
                       const ReadProgress& progress, const InputFormat& format,
                       SampleSource* opened) {
  const InputKind kind = KindOf(input, format);
  if (kind == InputKind::kText) {
    return FindValueRange(InputPath(input),
                          InputReadSettings(readerThreads, progress, format.layout));
  }
  OpenedSource own;
  if (!opened) {
    own = OpenInputSource(input, kind, format);
    if (!own.source) return own.outcome;
    opened = own.source.get();
  }
  return FindSampleRange(*opened, progress);
}

// Reads an input into volume, made anew at the mapping's depth or, without one, the input's
// own, through range when there is one, telling cellsFinal how far it got. An input of
// another kind is read from opened when it is set, else opened here.
LoadResult LoadInput(const std::string& input, const std::optional<CellDepth>& depth,
                     const std::optional<ValueRange>& range, unsigned readerThreads,
                     const ReadProgress& progress, const InputFormat& format, Volume& volume,
                     const FinalCells& cellsFinal, SampleSource* opened) {
  const InputKind kind = KindOf(input, format);
  if (kind == InputKind::kText) {
    volume = Volume(depth.value_or(CellDepth::k8));
    ParallelReadSettings settings = InputReadSettings(readerThreads, progress, format.layout);
    settings.cellsFinal = cellsFinal;
    return range ? ReadVoxelText(InputPath(input), volume, *range, settings)
                 : ReadVoxelText(InputPath(input), volume, settings);
  }
  OpenedSource own;
  if (!opened) {
    own = OpenInputSource(input, kind, format);
    opened = own.source.get();
  }
  volume = Volume(depth.value_or(
      opened ? NaturalDepth(opened->Type()).value_or(CellDepth::k8) : CellDepth::k8));
  if (!opened) return own.outcome;
  return LoadSamples(*opened, volume, range, progress, cellsFinal);
}

// Ends the conversion of input once it has been read into volume: the volume is shaped as
// transforms say and saved to output as format; a failed transform goes into report and
// nothing is written.
void FinishConversion(const std::string& input, const VolumeTransforms& transforms,
                      Volume& volume, const OutputTarget& output, VolumeFormat outputFormat,
                      InputReport& report) {
  if (const std::string failure = TransformVolume(transforms, volume); !failure.empty()) {
    report.errors = FileMessage(input, failure);
    report.failed = true;
    return;
  }
  SaveVolume(input, output, outputFormat, volume, report);
}

}  // namespace

std::optional<DeepMapping> MappingOf(const MappingOptions& options,
                                     const std::vector<std::string>& inputs,
                                     std::optional<RangeOption>& range, std::string& error) {
  if (options.range) {
    range = ParseRangeOption(*options.range, error);
    if (!range) return std::nullopt;
    if (range->kind != RangeOption::Kind::kFixed) {
      for (const std::string& input : inputs) {
        const std::string twice = "--range " + *options.range + " reads each input twice; ";
        if (input == kStandardStream) {
          error = twice + "standard input cannot be read twice: save it to a file first";
          return std::nullopt;
        }
        // A pipe or a device would give the second read other bytes than the first; a
        // folder's images are files, read anew.
        if (const std::optional<FileIdentity> identity = IdentityOf(input);
            identity && !identity->regular && !IsFolderInput(input)) {
          error = twice + QuotedName(input) + " is not a regular file";
          return std::nullopt;
        }
      }
    }
  }
  if (!options.depth && !range) return std::nullopt;
  DeepMapping mapping;
  if (options.depth) mapping.depth = DepthOfBits(*options.depth);
  if (range && range->kind == RangeOption::Kind::kFixed) mapping.range = range->fixed;
  mapping.ownRange = range && range->kind == RangeOption::Kind::kAuto;
  mapping.batchRange = range && range->kind == RangeOption::Kind::kAutoAll;
  return mapping;
}

std::string TooWideMessage(const ValueRange& range) {
  return "range " + FormatRange(range) + ": " + std::string(kTooWide) + "; give --range MIN:MAX";
}

std::string ConstantNote(const ValueRange& range) {
  if (range.min != range.max) return "";
  return "every value is " + FormatReal(range.min) + "; all cells are 0";
}

InputReport FindInputRange(const std::string& input, unsigned readerThreads,
                           const ReadProgress& progress, const InputFormat& format,
                           std::optional<ValueRange>& range,
                           std::optional<FileIdentity>& identity, LoadResult* load,
                           SampleSource* opened) {
  InputReport report;
  identity = IdentityOf(input);
  // Standard input, a regular file here, is read through the offset the shell left: it is put
  // back where it stood, so that the second read sees the same bytes.
  const std::optional<std::int64_t> start =
      InputPath(input) == kStandardInputPath ? StandardInputOffset() : std::nullopt;
  const LoadResult found = FindRangeOf(input, readerThreads, progress, format, opened);
  if (load != nullptr) *load = found;
  if (start && !SeekStandardInput(*start) && found.ok()) {
    report.errors = FileMessage(input, std::string("standard input could not be read again: ") +
                                           std::strerror(errno));
    report.failed = true;
    return report;
  }
  if (!found.ok()) {
    report.errors = LoadFailureMessage(input, found);
    report.failed = true;
    return report;
  }
  range = found.foundRange;
  return report;
}

DeepMapping MappingOfEach(const MappingOptions& options, const std::vector<std::string>& inputs,
                          const std::string& command, std::string& error) {
  std::optional<RangeOption> range;
  const DeepMapping mapping = MappingOf(options, inputs, range, error).value_or(DeepMapping{});
  if (error.empty() && mapping.batchRange) {
    error = "--range auto-all finds one range over a batch, which only convert writes; " +
            command + " takes --range MIN:MAX or auto";
  }
  return mapping;
}

namespace {

// ReadMapped into read; cellsFinal is told of the cells of the converting read (the second of
// --range auto) as they become final.
void ReadMappedInto(MappedInput& read, const std::string& input, const DeepMapping& mapping,
                    unsigned readerThreads, const ReadProgress& progress,
                    const InputFormat& format, std::optional<FileIdentity> measured,
                    bool convert, const FinalCells& cellsFinal) {
  InputReport& report = read.report;
  std::optional<ValueRange> range = mapping.range;
  const std::optional<std::uint64_t> size = InputSize(input);
  // A source of samples serves both reads of --range auto: opened again, a compressed file
  // (OpenVDB) would be decoded again.
  const InputKind kind = KindOf(input, format);
  OpenedSource shared;
  if (mapping.ownRange && kind != InputKind::kText) {
    shared = OpenInputSource(input, kind, format);
    if (!shared.source) {
      read.loaded = shared.outcome;
      report.errors = LoadFailureMessage(input, shared.outcome);
      report.failed = true;
      return;
    }
  }
  if (mapping.ownRange) {
    report = FindInputRange(input, readerThreads, HalfOf(progress, size, false), format, range,
                            measured, &read.loaded, shared.source.get());
    if (report.failed) return;
    if (!range->IsMappable()) {
      report.errors = FileMessage(input, TooWideMessage(*range));
      report.failed = true;
      return;
    }
    report.notes += FileMessage(input, "range " + FormatRange(*range));
    if (const std::string note = ConstantNote(*range); !note.empty()) {
      report.notes += FileMessage(input, note);
    }
  }
  const ReadProgress readProgress = mapping.ownRange ? HalfOf(progress, size, true) : progress;
  read.loaded = LoadInput(input, mapping.depth, range, readerThreads, readProgress, format,
                          read.volume, cellsFinal, shared.source.get());
  if (!read.loaded.ok()) {
    report.errors = LoadFailureMessage(input, read.loaded);
    report.failed = true;
    return;
  }
  if ((mapping.ownRange || mapping.batchRange) && (!measured || IdentityOf(input) != *measured)) {
    report.errors = FileMessage(input, std::string("the file changed between the two reads of "
                                                   "--range ") +
                                           (mapping.ownRange ? "auto" : "auto-all") +
                                           (convert ? "; nothing written" : ""));
    report.failed = true;
    return;
  }
  report.notes += ClampedNote(input, read.loaded, read.volume.Depth(), range, convert);
}

}  // namespace

MappedInput ReadMapped(const std::string& input, const DeepMapping& mapping,
                       unsigned readerThreads, const ReadProgress& progress,
                       const InputFormat& format, std::optional<FileIdentity> measured,
                       bool convert) {
  MappedInput read{Volume(mapping.depth.value_or(CellDepth::k8)), {}, {}};
  ReadMappedInto(read, input, mapping, readerThreads, progress, format, std::move(measured),
                 convert, {});
  return read;
}

InputReport ConvertDeep(const std::string& input, const OutputTarget& output,
                        VolumeFormat outputFormat, const DeepMapping& mapping,
                        const VolumeTransforms& transforms,
                        unsigned readerThreads, const ReadProgress& progress,
                        const InputFormat& format, std::optional<FileIdentity> measured) {
  MappedInput read{Volume(mapping.depth.value_or(CellDepth::k8)), {}, {}};
  const auto load = [&](const FinalCells& cellsFinal) {
    ReadMappedInto(read, input, mapping, readerThreads, progress, format, std::move(measured),
                   true, cellsFinal);
    return !read.report.failed;
  };
  // Standard output cannot take back what a failed read would leave written: it gets the
  // file once the read is done, as do voxel text and raw bytes, written from the whole volume.
  if (output.ToStandardOutput() || outputFormat != VolumeFormat::kDf3) {
    load({});
  } else if (SaveDf3BehindRead(input, output, transforms, read.volume, load, read.report)) {
    return read.report;
  }
  if (!read.report.failed) {
    FinishConversion(input, transforms, read.volume, output, outputFormat, read.report);
  }
  return read.report;
}

}  // namespace voxloom::cli
