/*
 * Builds the inspect subcommand, which reports each input's figures or the grids of an OpenVDB
 * file. AddInspectCommand registers the options and returns a callback to RunInspect, which
 * settles the mapping and the format once for the whole run. RunOverInputs then has InspectOne
 * called for each input, and InspectOne prints nothing itself: its findings go into an
 * InputReport, so that they can come out in input order.
 */
#include "cli/subcommand.h"

#include <memory>
#include <string>

#include "cli/batch.h"
#include "cli/deep_conversion.h"
#include "cli/density_input.h"
#include "cli/diagnostics.h"
#include "cli/figures_report.h"
#include "cli/input_run.h"
#include "cli/read_input.h"
#include "cli/run_options.h"
#include "cli/usage.h"

namespace voxloom::cli {
namespace {

struct InspectOptions {
  RunOptions run;
  bool json = false;
};

InputReport InspectOne(const InspectOptions& options, const InputFormat& format,
                       const DeepMapping& mapping, const std::string& input,
                       unsigned readerThreads, ReadProgress progress) {
  InputReport report;
  // An OpenVDB file lists its grids, unless --grid names the one to inspect as a volume.
  if (KindOf(input, format) == InputKind::kVdb && options.run.source.vdb.grids.empty()) {
    const VdbListing listing = ListVdbGrids(InputPath(input));
    report.failed = !listing.outcome.ok();
    if (report.failed) report.errors = FileMessage(input, listing.outcome.reason);
    // JSON is written for a failed listing too, which keeps one object per file; as text, a
    // failure shows by its error alone.
    if (options.json) {
      report.output = GridListJson(input, listing);
    } else if (!report.failed) {
      report.output = GridListText(input, listing);
    }
    return report;
  }
  const DensityInput read =
      DensityInput::Read(input, readerThreads, std::move(progress), format, mapping);
  // Taken before the check, so the notes of a failed read are reported as well.
  report.notes = read.Notes();
  if (!read.Ok()) {
    report.errors = read.Error();
    report.failed = true;
  }
  if (options.json) {
    report.output = FiguresJson(input, read);
  } else if (read.Ok()) {
    report.output = FiguresText(input, read);
  }
  return report;
}

ExitStatus RunInspect(const CLI::App& command, const InspectOptions& options) {
  std::string error;
  const DeepMapping mapping = MappingOfEach(options.run.mapping, options.run.inputs, "inspect", error);
  // MappingOfEach tells of a usage error through error alone, so this test comes before FormatOf,
  // which needs the string empty.
  if (!error.empty()) return ReportUsageError(command, error);
  const std::optional<InputFormat> format =
      FormatOf(InputLayout(options.run.blankSeparated), options.run.source, options.run.inputs,
               error);
  if (!format) return ReportUsageError(command, error);
  return RunOverInputs(options.run, [&](const std::string& input, std::size_t,
                                        unsigned readerThreads, ReadProgress progress) {
    return InspectOne(options, *format, mapping, input, readerThreads, std::move(progress));
  });
}

}  // namespace

Subcommand AddInspectCommand(CLI::App& program) {
  // Shared with the returned callback, as parsing fills the options after this function has
  // returned.
  auto options = std::make_shared<InspectOptions>();
  CLI::App* command = program.add_subcommand(
      "inspect",
      "Report the sizes, depth and figures of df3, voxel text, NumPy and raw files and image "
      "stacks, or why POV-Ray or the reader refuses them");
  AddRunOptions(*command, options->run);
  // AddRunOptions must have run by now: get_option throws for an option that is not there.
  command->get_option("INPUT")->description(
      "Files ending in .df3 are read as df3, those ending in .npy as NumPy arrays, .vdb as "
      "OpenVDB (its grids listed, unless --grid names one to inspect), a folder or a PNG or "
      "TIFF image as an image stack, any under --raw as raw files, any other as voxel text; - "
      "reads standard input from where it stands (voxel text, or raw under --raw), -- ends the "
      "options");
  command->get_option("--quiet")->description(
      "Print the report and the errors, nothing else: no progress line");
  command->add_flag("--json", options->json,
                    "Print one JSON object per file, on one line each, instead of text");
  AddMappingOptions(*command, options->run.mapping, false);
  AddSourceOptions(*command, options->run.source);
  // program owns command, so it must outlive this callback.
  return {command, [command, options] { return RunInspect(*command, *options); }};
}

}  // namespace voxloom::cli
