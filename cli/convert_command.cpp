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
#include "cli/diagnostics.h"
#include "cli/input_run.h"
#include "cli/output_naming.h"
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

ExitStatus RunConvert(const CLI::App& command, const ConvertOptions& options) {
  const std::vector<std::string>& inputs = options.run.inputs;
  const OutputPlan plan = PlanOutputs(inputs, options.output);
  if (!plan.error.empty()) return ReportUsageError(command, plan.error);
  if (options.output == kStandardStream && isatty(STDOUT_FILENO)) {
    return ReportUsageError(command, "refusing to write df3 data to a terminal");
  }

  return RunOverInputs(options.run, [&](const std::string& input, std::size_t i,
                                       unsigned readerThreads, ReadProgress progress) {
    return ConvertOne(options, input, plan.outputs[i], readerThreads, std::move(progress));
  });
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
  return {command, [command, options] { return RunConvert(*command, *options); }};
}

}  // namespace voxloom::cli
