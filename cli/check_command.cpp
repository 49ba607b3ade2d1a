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
#include "core/volume/voxel_volume.h"

namespace voxloom::cli {
namespace {

std::string Summary(const std::string& input, const VoxelVolume& volume) {
  const auto cells = static_cast<std::uint64_t>(volume.XDim()) *
                     static_cast<std::uint64_t>(volume.YDim()) *
                     static_cast<std::uint64_t>(volume.ZDim());
  return ShownName(input) + ": " + std::to_string(volume.XDim()) + " x " + std::to_string(volume.YDim()) +
         " x " + std::to_string(volume.ZDim()) + ", " + std::to_string(cells) + " values\n";
}

InputReport CheckOne(const std::string& input, unsigned readerThreads, ReadProgress progress,
                     const TextLayout& layout) {
  InputReport report;
  VoxelVolume volume;
  const LoadResult loaded = ReadInput(input, volume, readerThreads, std::move(progress), layout);
  if (!loaded.ok) {
    report.errors = LoadFailureMessage(input, loaded);
    report.failed = true;
    return report;
  }
  // What convert would refuse to write is no good input either.
  if (const std::string problem = Df3SizeProblem(volume.XDim(), volume.YDim(), volume.ZDim());
      !problem.empty()) {
    report.errors = FileMessage(input, problem);
    report.failed = true;
    return report;
  }
  report.summary = Summary(input, volume);
  report.notes = ClampedNote(input, loaded, Df3Depth::k8, std::nullopt, false);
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
