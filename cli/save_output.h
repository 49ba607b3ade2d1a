#pragma once

#include <cstdio>
#include <string>

#include "cli/batch.h"
#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/output_naming.h"
#include "core/df3_writer.h"

namespace voxloom::cli {

// Writes volume (any volume the core has a WriteDf3 for) to output: a file, through the core's
// safe replace and as a write under way, or standard output. A failure goes into report.
template <class Volume>
void SaveOutput(const std::string& input, const OutputTarget& output, const Volume& volume,
                InputReport& report) {
  const SaveResult saved = [&] {
    if (output.ToStandardOutput()) return WriteDf3(stdout, volume);
    const WriteUnderWay underWay;
    return WriteDf3(output.path, volume);
  }();
  if (!saved.ok) {
    report.errors = SaveFailureMessage(input, saved);
    report.failed = true;
  }
}

}  // namespace voxloom::cli
