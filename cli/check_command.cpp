#include "cli/check_command.h"

#include <cstdint>
#include <memory>
#include <string>

#include "cli/batch.h"
#include "cli/diagnostics.h"
#include "cli/input_run.h"
#include "cli/read_input.h"
#include "cli/run_options.h"
#include "cli/shown_name.h"
#include "core/df3/df3_writer.h"
#include "core/volume/volume.h"

namespace voxloom::cli {
namespace {

std::string Summary(const std::string& input, const Volume& volume) {
  const auto cells = static_cast<std::uint64_t>(volume.XSize()) *
                     static_cast<std::uint64_t>(volume.YSize()) *
                     static_cast<std::uint64_t>(volume.ZSize());
  return ShownName(input) + ": " + std::to_string(volume.XSize()) + " x " + std::to_string(volume.YSize()) +
         " x " + std::to_string(volume.ZSize()) + ", " + std::to_string(cells) + " values\n";
}

InputReport CheckOne(const std::string& input, unsigned readerThreads, ReadProgress progress,
                     const TextLayout& layout) {
  InputReport report;
  Volume volume(CellDepth::k8);
  const LoadResult loaded = ReadInput(input, volume, readerThreads, std::move(progress), layout);
  if (!loaded.ok) {
    report.errors = LoadFailureMessage(input, loaded);
    report.failed = true;
    return report;
  }
  // What convert would refuse to write is no good input either.
  if (const std::string problem = Df3SizeProblem(volume.XSize(), volume.YSize(), volume.ZSize());
      !problem.empty()) {
    report.errors = FileMessage(input, problem);
    report.failed = true;
    return report;
  }
  report.summary = Summary(input, volume);
  report.notes = ClampedNote(input, loaded, CellDepth::k8, std::nullopt, false);
  return report;
}

ExitStatus RunCheck(const RunOptions& options) {
  const TextLayout layout = InputLayout(options.blankSeparated);
  return RunOverInputs(options, [&](const std::string& input, std::size_t,
                                    unsigned readerThreads, ReadProgress progress) {
    return CheckOne(input, readerThreads, std::move(progress), layout);
  });
}

}  // namespace

Subcommand AddCheckCommand(CLI::App& program) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* command =
      program.add_subcommand("check", "Read voxel text files and report on each; write nothing");
  AddRunOptions(*command, *options);
  return {command, [options] { return RunCheck(*options); }};
}

}  // namespace voxloom::cli
