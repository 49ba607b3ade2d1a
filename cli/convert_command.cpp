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
#include "cli/convert_options.h"
#include "cli/diagnostics.h"
#include "cli/input_run.h"
#include "cli/interruption.h"
#include "cli/output_naming.h"
#include "cli/read_input.h"
#include "cli/usage.h"
#include "core/df3_writer.h"
#include "core/voxel_volume.h"

namespace voxloom::cli {
namespace {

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
  const SaveResult saved = [&] {
    if (output.ToStandardOutput()) return WriteDf3(stdout, volume);
    const WriteUnderWay underWay;
    return WriteDf3(output.path, volume);
  }();
  if (!saved.ok) {
    report.errors = SaveFailureMessage(input, saved);
    report.failed = true;
  }
  return report;
}

ExitStatus RunConvert(const CLI::App& command, const ConvertOptions& options) {
  if (const std::string problem = InputsProblem(options.run.inputs); !problem.empty()) {
    return ReportUsageError(command, problem);
  }
  const OutputPlan plan = PlanOutputs(options.run.inputs, options.output);
  if (!plan.error.empty()) return ReportUsageError(command, plan.error);
  if (options.output == kStandardStream && isatty(STDOUT_FILENO)) {
    return ReportUsageError(command, "refusing to write df3 data to a terminal");
  }

  EndOnInterruptBetweenWrites();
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
  AddConvertOptions(*command, *options);
  return {command, [command, options] { return RunConvert(*command, *options); }};
}

}  // namespace voxloom::cli
