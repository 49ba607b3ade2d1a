#include "cli/subcommand.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/console.h"
#include "cli/convert_options.h"
#include "cli/deep_conversion.h"
#include "cli/diagnostics.h"
#include "cli/file_identity.h"
#include "cli/input_run.h"
#include "cli/interruption.h"
#include "cli/natural_order.h"
#include "cli/output.h"
#include "cli/range_option.h"
#include "cli/read_input.h"
#include "cli/shown_name.h"
#include "cli/usage.h"

namespace voxloom::cli {
namespace {

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// Converts one input to its output and says what happened; with a mapping, at its depth and
// through its range, else exactly as the window converts.
InputReport ConvertOne(const ConvertOptions& options, const InputFormat& format,
                       const std::optional<DeepMapping>& mapping,
                       const std::string& input, const OutputTarget& output,
                       VolumeFormat outputFormat, unsigned readerThreads, ReadProgress progress,
                       const std::optional<FileIdentity>& measured = std::nullopt) {
  InputReport report;
  // Not read at all when its output is kept; one made meanwhile is kept by the save itself.
  if (output.existing == ExistingFile::kKeep && Exists(output.path)) {
    report.notes = KeptOutputNote(output);
    report.skipped = true;
    return report;
  }
  return ConvertDeep(input, output, outputFormat, mapping.value_or(DeepMapping{}),
                     options.transforms, readerThreads, progress, format, measured);
}

// The outputs of one of several grids read from each input: the grid's name before each
// output's extension (smoke.df3 becomes smoke.density.df3).
OutputPlan WithGridNames(OutputPlan plan, const std::string& grid) {
  for (OutputTarget& output : plan.outputs) {
    const std::filesystem::path& path = output.path;
    output.path = path.parent_path() /
                  (path.stem().string() + "." + grid + path.extension().string());
  }
  return plan;
}

// What became of the inputs of a batch, counted as their reports come in, from any thread.
class BatchTally {
 public:
  InputReport Count(InputReport report) {
    ++(report.failed ? failed_ : report.skipped ? skipped_ : converted_);
    return report;
  }
  void CountFailed(std::size_t inputs) { failed_ += inputs; }
  // The batch's closing line.
  std::string Line(std::size_t inputs) const {
    return ProgramMessage(std::to_string(inputs) + " inputs: " + std::to_string(converted_) +
                          " converted, " + std::to_string(failed_) + " failed, " +
                          std::to_string(skipped_) + " skipped");
  }

 private:
  std::atomic<std::size_t> converted_{0};
  std::atomic<std::size_t> failed_{0};
  std::atomic<std::size_t> skipped_{0};
};

// Finds one range over every input (--range auto-all) and says it once; nothing when no
// input could be read. readable tells which inputs could.
// identities holds each input's identity before it was read.
std::optional<ValueRange> FindBatchRange(const RunOptions& run, const InputFormat& format,
                                         std::vector<bool>& readable,
                                         std::vector<std::optional<FileIdentity>>& identities) {
  std::vector<std::optional<ValueRange>> ranges(run.inputs.size());
  identities.resize(run.inputs.size());
  RunOverInputs(
      run,
      [&](const std::string& input, std::size_t i, unsigned readerThreads,
          ReadProgress progress) {
        return FindInputRange(input, readerThreads, progress, format, ranges[i], identities[i]);
      },
      "pass 1 of 2: measuring");
  std::optional<ValueRange> batch;
  std::size_t found = 0;
  for (const std::optional<ValueRange>& range : ranges) {
    readable.push_back(range.has_value());
    if (!range) continue;
    batch = batch ? batch->Union(*range) : *range;
    ++found;
  }
  if (!batch) return batch;
  if (!batch->IsMappable()) {
    Console(false).Error(ProgramMessage(TooWideMessage(*batch)));
    return std::nullopt;
  }
  Console console(run.quiet);
  console.Note(ProgramMessage("range " + FormatRange(*batch) + " over " + std::to_string(found) +
                              (found == 1 ? " input" : " inputs")));
  if (const std::string note = ConstantNote(*batch); !note.empty()) {
    console.Note(ProgramMessage(note));
  }
  return batch;
}

// Converts every input of run to its output in plan, counting each in tally.
ExitStatus ConvertAll(const ConvertOptions& options, const InputFormat& format,
                      const RunOptions& run, const OutputPlan& plan,
                      std::optional<DeepMapping> mapping,
                      bool batchRange, BatchTally& tally) {
  if (!batchRange) {
    return RunOverInputs(run, [&](const std::string& input, std::size_t i,
                                  unsigned readerThreads, ReadProgress progress) {
      return tally.Count(ConvertOne(options, format, mapping, input, plan.outputs[i],
                                    plan.format, readerThreads, std::move(progress)));
    });
  }

  // The second pass converts, through the one range, the inputs the first pass could read;
  // the others were reported there and stay unwritten.
  std::vector<bool> readable;
  std::vector<std::optional<FileIdentity>> identities;
  mapping->range = FindBatchRange(run, format, readable, identities);
  RunOptions second = run;
  std::vector<OutputTarget> outputs;
  std::vector<std::optional<FileIdentity>> measured;
  second.inputs.clear();
  for (std::size_t i = 0; i < run.inputs.size(); ++i) {
    if (!readable[i]) continue;
    second.inputs.push_back(run.inputs[i]);
    outputs.push_back(plan.outputs[i]);
    measured.push_back(identities[i]);
  }
  // Without a range (none could be read, or it cannot be mapped) no input is converted.
  if (!mapping->range) {
    tally.CountFailed(run.inputs.size());
    return ExitStatus::kFailure;
  }
  tally.CountFailed(run.inputs.size() - second.inputs.size());
  const ExitStatus converted = RunOverInputs(
      second,
      [&](const std::string& input, std::size_t i, unsigned readerThreads,
          ReadProgress progress) {
        return tally.Count(ConvertOne(options, format, mapping, input, outputs[i],
                                      plan.format, readerThreads, std::move(progress),
                                      measured[i]));
      },
      "pass 2 of 2: converting");
  return second.inputs.size() < run.inputs.size() ? ExitStatus::kFailure : converted;
}

ExitStatus RunConvert(const CLI::App& command, const ConvertOptions& options) {
  RunOptions run = options.run;
  if (options.naturalSort) SortNaturally(run.inputs);
  const std::vector<std::string>& inputs = run.inputs;
  const OutputPlan plan =
      PlanOutputs(inputs, options.output, options.format, options.noClobber,
                  static_cast<std::size_t>(options.startNumber.value_or(0)));
  if (!plan.error.empty()) return ReportUsageError(command, plan.error);
  if (options.startNumber && !plan.numbered) {
    return ReportUsageError(command,
                            "--start-number numbers the outputs of a pattern such as "
                            "-o 'frame%04d.df3'");
  }
  // Text is for reading; a terminal shows it.
  if (plan.format != VolumeFormat::kText && !plan.outputs.empty()) {
    const std::string refusal = TerminalRefusal(
        plan.outputs.front(), plan.format == VolumeFormat::kRaw ? "raw data" : "df3 data");
    if (!refusal.empty()) return ReportUsageError(command, refusal);
  }
  std::optional<RangeOption> range;
  std::string error;
  const std::optional<DeepMapping> mapping =
      MappingOf(options.run.mapping, options.run.inputs, range, error);
  if (!error.empty()) return ReportUsageError(command, error);
  // Each grid of several is read as an input format of its own, into outputs of its own.
  const std::vector<std::string> grids = VdbGridsRead(run.source.vdb);
  std::vector<InputFormat> formats;
  for (const std::string& grid : grids) {
    if (grids.size() > 1 && (grid.empty() || grid.find('/') != std::string::npos)) {
      return ReportUsageError(command, "--grid " + QuotedName(grid) +
                                           ": the grids' names go into the names of the files, "
                                           "so none may be empty or hold a /");
    }
    SourceOptions source = run.source;
    source.vdb.grids = grid.empty() ? std::vector<std::string>{} : std::vector{grid};
    const std::optional<InputFormat> format =
        FormatOf(InputLayout(run.blankSeparated), source, run.inputs, error);
    if (!format) return ReportUsageError(command, error);
    formats.push_back(*format);
  }
  if (grids.size() > 1 && options.output == kStandardStream) {
    return ReportUsageError(command, "-o -: the df3 files of several grids cannot all go to "
                                     "standard output");
  }
  if (const std::string missing = MissingOutputFolders(plan.outputs); !missing.empty()) {
    return ReportErrors(missing);
  }

  Console console(run.quiet);
  if (const std::optional<std::size_t> i = FirstOutOfNaturalOrder(inputs);
      i && plan.numbered && !options.naturalSort) {
    console.Note(ProgramMessage("warning: " + QuotedName(inputs[*i]) + " comes before " +
                                QuotedName(inputs[*i + 1]) +
                                ", so the sequence does not follow the numbers in the names "
                                "(the shell sorts names as text); --natural-sort orders the "
                                "inputs by their numbers"));
  }
  EndOnInterruptBetweenWrites();
  BatchTally tally;
  ExitStatus status = ExitStatus::kSuccess;
  for (std::size_t g = 0; g < grids.size(); ++g) {
    // --range auto-all finds one range per grid, over every input.
    if (ConvertAll(options, formats[g], run, grids.size() > 1 ? WithGridNames(plan, grids[g]) : plan,
                   mapping, range && range->kind == RangeOption::Kind::kAutoAll,
                   tally) != ExitStatus::kSuccess) {
      status = ExitStatus::kFailure;
    }
  }
  const std::size_t converted = inputs.size() * grids.size();
  if (converted > 1) console.Note(tally.Line(converted));
  return status;
}

}  // namespace

Subcommand AddConvertCommand(CLI::App& program) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = program.add_subcommand(
      "convert",
      "Convert voxel text, df3, NumPy and raw files and PNG or TIFF image stacks into df3 files "
      "(or voxel text, or raw bytes: --to), beside each input unless -o says");
  AddConvertOptions(*command, *options);
  return {command, [command, options] { return RunConvert(*command, *options); }};
}

}  // namespace voxloom::cli
