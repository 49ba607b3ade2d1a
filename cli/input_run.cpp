/*
 * Runs a subcommand's work over the inputs in two phases: the small ones shared among the jobs
 * with one reader thread each, then the large ones in turn, each given all the jobs as reader
 * threads. An exception from the work becomes that input's failed report, and the exit status
 * follows from the reports once all are in.
 */
#include "cli/input_run.h"

#include <exception>
#include <optional>
#include <vector>

#include "cli/console.h"
#include "cli/diagnostics.h"
#include "cli/progress_meter.h"
#include "cli/read_input.h"

namespace voxloom::cli {

ExitStatus RunOverInputs(const RunOptions& options, const InputWork& work,
                         std::string_view stage) {
  const std::vector<std::string>& inputs = options.inputs;
  Console console(options.quiet);
  OrderedReports reports(console, inputs.size());
  {
    // This block ends the meter's life before standard output is checked and a last error printed.
    std::vector<std::optional<std::uint64_t>> sizes;
    sizes.reserve(inputs.size());
    for (const std::string& input : inputs) sizes.push_back(InputSize(input));
    ProgressMeter meter(console, ChooseProgressMode(options.quiet, options.progress), sizes,
                        std::string(stage));
    const auto process = [&](std::size_t i, unsigned readerThreads) {
      InputReport report;
      try {
        report = work(inputs[i], i, readerThreads, meter.ForInput(i));
      } catch (const std::exception& error) {
        // Only the system throws (no memory, no thread): this input fails, the others go on.
        report.errors = FileMessage(inputs[i], error.what());
        report.failed = true;
      }
      meter.InputDone(i);
      reports.Finish(i, std::move(report));
    };
    const BatchPlan plan = PlanBatch(sizes);
    RunBatch(plan.small.size(), options.jobs, [&](std::size_t k) { process(plan.small[k], 1); });
    for (const std::size_t i : plan.large) process(i, options.jobs);
  }
  // Lost output outranks the reports: the run fails even when every input succeeded.
  if (const int error = console.StandardOutputError(); error != 0) {
    console.Error(StandardOutputFailureMessage(error));
    return ExitStatus::kFailure;
  }
  return reports.AnyFailed() ? ExitStatus::kFailure : ExitStatus::kSuccess;
}

}  // namespace voxloom::cli
