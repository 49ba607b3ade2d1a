/*
 * Writes finished contents to standard output or to the named file and returns the outcome as
 * text.
 */
#include "cli/output_file.h"

#include <cstdio>
#include <filesystem>

#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/output.h"

namespace voxloom::cli {

std::string SaveOutputFile(const std::string& output, const FileContents& contents) {
  const SaveResult saved = [&] {
    if (output == kStandardStream) return SaveFile(stdout, contents);
    // Stays alive until SaveFile has returned, so it covers the whole save.
    const WriteUnderWay underWay;
    return SaveFile(PathOfUtf8(output), contents);
  }();
  return SaveFailureReason(output, saved);
}

}  // namespace voxloom::cli
