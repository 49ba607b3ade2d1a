#include "cli/convert_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/console.h"
#include "cli/deep_conversion.h"
#include "cli/diagnostics.h"
#include "cli/input_run.h"
#include "cli/output_naming.h"
#include "cli/range_option.h"
#include "cli/read_input.h"
#include "cli/run_options.h"
#include "cli/usage.h"
#include "core/df3_writer.h"
#include "core/voxel_volume.h"

namespace voxloom::cli {
namespace {

struct ConvertOptions {
  RunOptions run;
  std::optional<std::string> output;
  bool noClobber = false;
  int depth = 8;
  std::optional<std::string> range;
  // The two above, checked; no mapping keeps the window's 8-bit conversion exactly.
  std::optional<DeepMapping> mapping;
};

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// Converts one input to its output and says what happened.
InputReport ConvertOne(const ConvertOptions& options, const std::string& input,
                       const OutputTarget& output, unsigned readerThreads,
                       ReadProgress progress) {
  InputReport report;
  if (options.noClobber && !output.ToStandardOutput() && Exists(output.path)) {
    report.notes = FileMessage(output.DisplayName(), "exists; not replaced (--no-clobber)");
    return report;
  }
  if (options.mapping) return ConvertDeep(input, output, *options.mapping, readerThreads, progress);
  VoxelVolume volume;
  const LoadResult loaded = ReadInput(input, volume, readerThreads, std::move(progress));
  if (!loaded.ok) {
    report.errors = LoadFailureMessage(input, loaded);
    report.failed = true;
    return report;
  }
  const SaveResult saved =
      output.ToStandardOutput() ? WriteDf3(stdout, volume) : WriteDf3(output.path, volume);
  if (!saved.ok) {
    report.errors = FileMessage(input, saved.reason);
    report.failed = true;
  }
  return report;
}

// Checks --depth and --range into options.mapping; the usage error, or empty.
std::string CheckMapping(ConvertOptions& options, std::optional<RangeOption>& range) {
  if (options.range) {
    std::string error;
    range = ParseRangeOption(*options.range, error);
    if (!range) return error;
    if (range->kind != RangeOption::Kind::kFixed) {
      for (const std::string& input : options.run.inputs) {
        if (input == kStandardStream) {
          return "--range " + *options.range + " reads each input twice; standard input cannot be";
        }
      }
    }
  }
  if (options.depth == 8 && !range) return "";
  DeepMapping mapping;
  mapping.depth = DepthOfBits(options.depth).value_or(Df3Depth::k8);
  if (range && range->kind == RangeOption::Kind::kFixed) mapping.range = range->fixed;
  mapping.ownRange = range && range->kind == RangeOption::Kind::kAuto;
  options.mapping = mapping;
  return "";
}

// Finds one range over every input (--range auto-all) and says it once; nothing when no
// input could be read. readable tells which inputs could.
std::optional<ValueRange> FindBatchRange(const RunOptions& run, std::vector<bool>& readable) {
  std::vector<std::optional<ValueRange>> ranges(run.inputs.size());
  RunOverInputs(run, [&](const std::string& input, std::size_t i, unsigned readerThreads,
                         ReadProgress progress) {
    return FindInputRange(input, readerThreads, progress, ranges[i]);
  });
  std::optional<ValueRange> batch;
  std::size_t found = 0;
  for (const std::optional<ValueRange>& range : ranges) {
    readable.push_back(range.has_value());
    if (!range) continue;
    batch = batch ? batch->Union(*range) : *range;
    ++found;
  }
  if (!batch) return batch;
  Console console(run.quiet);
  console.Note(ProgramMessage("range " + FormatRange(*batch) + " over " + std::to_string(found) +
                              (found == 1 ? " input" : " inputs")));
  if (const std::string note = ConstantNote(*batch); !note.empty()) {
    console.Note(ProgramMessage(note));
  }
  return batch;
}

ExitStatus RunConvert(const CLI::App& command, ConvertOptions& options) {
  if (const std::string problem = InputsProblem(options.run.inputs); !problem.empty()) {
    return ReportUsageError(command, problem);
  }
  const std::vector<std::string>& inputs = options.run.inputs;
  const OutputPlan plan = PlanOutputs(inputs, options.output);
  if (!plan.error.empty()) return ReportUsageError(command, plan.error);
  if (options.output == kStandardStream && isatty(STDOUT_FILENO)) {
    return ReportUsageError(command, "refusing to write df3 data to a terminal");
  }
  std::optional<RangeOption> range;
  if (const std::string error = CheckMapping(options, range); !error.empty()) {
    return ReportUsageError(command, error);
  }
  if (!range || range->kind != RangeOption::Kind::kAutoAll) {
    return RunOverInputs(options.run, [&](const std::string& input, std::size_t i,
                                         unsigned readerThreads, ReadProgress progress) {
      return ConvertOne(options, input, plan.outputs[i], readerThreads, std::move(progress));
    });
  }

  // The second pass converts, through the one range, the inputs the first pass could read;
  // the others were reported there and stay unwritten.
  std::vector<bool> readable;
  options.mapping->range = FindBatchRange(options.run, readable);
  if (!options.mapping->range) return ExitStatus::kFailure;
  RunOptions second = options.run;
  std::vector<OutputTarget> outputs;
  second.inputs.clear();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!readable[i]) continue;
    second.inputs.push_back(inputs[i]);
    outputs.push_back(plan.outputs[i]);
  }
  const ExitStatus converted =
      RunOverInputs(second, [&](const std::string& input, std::size_t i, unsigned readerThreads,
                                ReadProgress progress) {
        return ConvertOne(options, input, outputs[i], readerThreads, std::move(progress));
      });
  return second.inputs.size() < inputs.size() ? ExitStatus::kFailure : converted;
}

}  // namespace

Subcommand AddConvertCommand(CLI::App& program) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = program.add_subcommand(
      "convert", "Convert voxel text files into df3 files, beside each input unless -o says");
  AddRunOptions(*command, options->run);
  command->add_option("-o,--output", options->output,
                      "Where the df3 goes: FILE (one input), DIR/ (each under its input's name), "
                      "a pattern such as frame%04d.df3 (numbered from 0 in input order), "
                      "or - for standard output");
  command->add_flag("-n,--no-clobber", options->noClobber,
                    "Skip an input whose output exists, instead of replacing it");
  command->add_option("--depth", options->depth,
                      "Bits per df3 cell: 8, 16 or 32, written most significant byte first "
                      "(default: 8)")
      ->type_name("8|16|32")
      ->check(CLI::IsMember({8, 16, 32}).description(""));
  command->add_option("--range", options->range,
                      "Map real values linearly: MIN becomes 0 and MAX the depth's largest value, "
                      "values outside are clamped; auto takes each file's own minimum and "
                      "maximum, auto-all one over every input. Write --range=-40:60 when MIN is "
                      "negative")
      ->type_name("MIN:MAX|auto|auto-all");
  return {command, [command, options] { return RunConvert(*command, *options); }};
}

}  // namespace voxloom::cli
