/*
 * Reads each input into a volume and reports its sizes, without writing the df3 file. The options
 * are first turned into one mapping and one format for the whole run, and a mistake in them ends
 * it with a usage error. Each input then gets a report of its own: a failed read, a refusal of its
 * size, or a one-line summary.
 */
#include "cli/subcommand.h"

#include <cstdint>
#include <memory>
#include <string>

#include "cli/batch.h"
#include "cli/deep_conversion.h"
#include "cli/diagnostics.h"
#include "cli/input_run.h"
#include "cli/read_input.h"
#include "cli/run_options.h"
#include "cli/usage.h"
#include "cli/shown_name.h"
#include "core/df3/df3_writer.h"
#include "core/volume/volume.h"

namespace voxloom::cli {
namespace {

std::string Summary(const std::string& input, const Volume& volume) {
  // Widened before multiplying: 2048 x 2048 x 1024 is 4294967296, one more than 32 bits can hold.
  const auto cells = static_cast<std::uint64_t>(volume.XSize()) *
                     static_cast<std::uint64_t>(volume.YSize()) *
                     static_cast<std::uint64_t>(volume.ZSize());
  return ShownName(input) + ": " + std::to_string(volume.XSize()) + " x " + std::to_string(volume.YSize()) +
         " x " + std::to_string(volume.ZSize()) + ", " + std::to_string(cells) + " values\n";
}

// Reads input as convert would with the same --depth and --range, and says what it would write.
InputReport CheckOne(const std::string& input, unsigned readerThreads, ReadProgress progress,
                     const InputFormat& format, const DeepMapping& mapping) {
  MappedInput read = ReadMapped(input, mapping, readerThreads, progress, format, std::nullopt,
                                false);
  InputReport& report = read.report;
  if (report.failed) return report;
  const Volume& volume = read.volume;
  // What convert would refuse to write is no good input either.
  if (const std::string problem = Df3SizeProblem(volume.XSize(), volume.YSize(), volume.ZSize());
      !problem.empty()) {
    // The size problem becomes the whole error and the notes from the read are dropped, so a
    // refused input shows only the reason.
    report.errors = FileMessage(input, problem);
    report.notes.clear();
    report.failed = true;
    return report;
  }
  report.summary = Summary(input, volume);
  return report;
}

ExitStatus RunCheck(const CLI::App& command, const RunOptions& options) {
  std::string error;
  // An empty error means the mapping is good; it is tested before the same string is handed to the
  // next step.
  const DeepMapping mapping = MappingOfEach(options.mapping, options.inputs, "check", error);
  if (!error.empty()) return ReportUsageError(command, error);
  const std::optional<InputFormat> format =
      FormatOf(InputLayout(options.blankSeparated), options.source, options.inputs, error);
  if (!format) return ReportUsageError(command, error);
  return RunOverInputs(options, [&](const std::string& input, std::size_t,
                                    unsigned readerThreads, ReadProgress progress) {
    return CheckOne(input, readerThreads, std::move(progress), *format, mapping);
  });
}

}  // namespace

Subcommand AddCheckCommand(CLI::App& program) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* command =
      program.add_subcommand("check",
                             "Read voxel text, df3, NumPy and raw files and image stacks as "
                             "convert would and report on each; write nothing");
  AddRunOptions(*command, *options);
  AddMappingOptions(*command, options->mapping, false);
  AddSourceOptions(*command, options->source);
  // The action holds a share of the options, so they outlive this function and RunCheck gets the
  // very object the Add calls were given.
  return {command, [command, options] { return RunCheck(*command, *options); }};
}

}  // namespace voxloom::cli
