#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/batch.h"
#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/output.h"
#include "cli/transform_volume.h"
#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"

namespace voxloom::cli {

// The note for an output that --no-clobber keeps.
inline std::string KeptOutputNote(const OutputTarget& output) {
  return FileMessage(Utf8OfPath(output.path), "exists; not replaced (--no-clobber)");
}

// Reports a save of output as a failure or, for a file that --no-clobber keeps, as its note.
inline void ReportSave(const std::string& input, const OutputTarget& output,
                       const SaveResult& saved, InputReport& report) {
  if (saved.failure == SaveFailure::kExists && output.existing == ExistingFile::kKeep) {
    report.notes = KeptOutputNote(output);
    report.skipped = true;
  } else if (!saved.ok()) {
    report.errors = SaveFailureMessage(input, Utf8OfPath(output.path), saved);
    report.failed = true;
  }
}

// Writes volume to output: a file, through the core's SaveFile and as a write under way, or
// standard output. A failure goes into report; a file that --no-clobber keeps, one that
// appeared while the input was read, into its notes.
inline void SaveOutput(const std::string& input, const OutputTarget& output, const Volume& volume,
                InputReport& report) {
  const SaveResult saved = [&] {
    if (output.ToStandardOutput()) return WriteDf3(stdout, volume);
    const WriteUnderWay underWay;
    return WriteDf3(output.path, volume, output.existing);
  }();
  ReportSave(input, output, saved, report);
}

// Writes the df3 file of volume to output behind load, which reads input into it (see
// WriteDf3BehindLoad), as a write under way that an interrupt, once it comes, makes give up.
// False when nothing was written for the load's sake: the read failed or was given up on, or
// the volume shaped by transforms cannot be a df3 file; the conversion then ends as it would
// after a read.
inline bool SaveBehindRead(const std::string& input, const OutputTarget& output,
                           const VolumeTransforms& transforms, Volume& volume,
                           const Df3Load& load, InputReport& report) {
  const WriteUnderWay underWay;
  const std::optional<SaveResult> saved =
      WriteDf3BehindLoad(output.path, volume, {transforms.pad, transforms.flipY},
                         output.existing, load, [] { return !InterruptPending(); });
  if (!saved) return false;
  ReportSave(input, output, *saved, report);
  return true;
}

// Ends the conversion of input once it has been read into volume: a failed read or transform
// goes into report and nothing is written; otherwise the volume is shaped as transforms say
// and saved to output.
inline void FinishConversion(const std::string& input, const LoadResult& loaded,
                      const VolumeTransforms& transforms, Volume& volume,
                      const OutputTarget& output, InputReport& report) {
  if (!loaded.ok()) {
    report.errors = LoadFailureMessage(input, loaded);
    report.failed = true;
    return;
  }
  if (const std::string failure = TransformVolume(transforms, volume); !failure.empty()) {
    report.errors = FileMessage(input, failure);
    report.failed = true;
    return;
  }
  SaveOutput(input, output, volume, report);
}

}  // namespace voxloom::cli
