#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "cli/batch.h"
#include "cli/exit_status.h"
#include "cli/run_options.h"
#include "core/text/read_settings.h"

namespace voxloom::cli {

// The work a subcommand does on one input: given the input as named, its index, the threads
// its reader may use and the progress callback to hand the reader, it returns what to report.
using InputWork = std::function<InputReport(const std::string& input, std::size_t index,
                                            unsigned readerThreads, ReadProgress progress)>;

// Runs work over every input of options on -j threads as PlanBatch shares them, with the
// progress line that -q, --progress and the terminal call for (led by stage, when a run has
// more than one pass), and prints the reports in input order. kFailure when any report failed,
// else kSuccess.
ExitStatus RunOverInputs(const RunOptions& options, const InputWork& work,
                         std::string_view stage = {});

}  // namespace voxloom::cli
