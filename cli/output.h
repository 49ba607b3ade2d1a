#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/sequence_pattern.h"
#include "cli/standard_stream.h"
#include "cli/transform_volume.h"
#include "core/df3/df3_writer.h"
#include "core/save/save.h"
#include "core/system/utf8_path.h"
#include "core/volume/volume.h"

// Every file voxloom-cli writes is planned and saved here: where each output goes (beside its
// input, -o FILE, DIR/ or a pattern, standard output), what is refused before anything is read
// (an output over an input, two inputs into one file, a missing folder, binary data on a
// terminal), and the one save of every kind through the core's SaveFile.
namespace voxloom::cli {

// What convert writes of each volume: --to, or else -o's extension, says which.
enum class VolumeFormat : std::uint8_t {
  kDf3,   // POV-Ray's df3 at the volume's depth
  kText,  // voxel text in the customary layout
  kRaw,   // the cells' bytes alone, little-endian
};

// The format --to names (df3, text or raw), nothing for any other word.
std::optional<VolumeFormat> FormatNamed(std::string_view word);

// Where one output goes: a file, or standard output when path is empty, and what becomes of a
// file already there (kKeep for --no-clobber).
struct OutputTarget {
  std::filesystem::path path;
  ExistingFile existing = ExistingFile::kReplace;
  bool ToStandardOutput() const noexcept { return path.empty(); }
};

// The outputs of a convert run, one per input in order, or why the inputs and -o cannot go
// together (a usage error).
struct OutputPlan {
  std::vector<OutputTarget> outputs;
  VolumeFormat format = VolumeFormat::kDf3;
  std::string error;
  bool numbered = false;  // the outputs are numbered by a pattern, in input order
};

// Where each input goes, and as what: format when --to gave one, else text for an -o FILE or
// pattern ending in .txt, raw for one ending in .raw, df3 for any other. As -o (option) says:
// - no -o: beside the input, its last extension replaced by the format's (.df3, .txt, .raw;
//   added when it has none);
// - "-": standard output, for exactly one input;
// - a name ending in a folder separator (/, and \ on Windows) or naming an existing folder:
//   in that folder, under the input's name;
// - a name ending in / or naming an existing folder: in that folder, under the input's name
//   with the format's extension;
// - a name holding %: a numbered sequence (see SequencePattern), numbered from firstNumber up
//   in input order;
// - any other name: that file, for exactly one input.
// An empty name names nothing.
// Standard input has no name of its own, so it needs -o FILE, a pattern or -o -. Two inputs
// bound for the same file, and an output that is one of the inputs, are errors too, all found
// before anything is read or written. noClobber makes every file kKeep.
OutputPlan PlanOutputs(const std::vector<std::string>& inputs,
                       const std::optional<std::string>& option,
                       std::optional<VolumeFormat> format, bool noClobber,
                       std::size_t firstNumber = 0);

// The output of a subcommand that writes one file named by -o as given (preview's picture,
// scene's scene), "-" for standard output.
OutputTarget NamedOutput(const std::string& option);

// "refusing to write WHAT to a terminal" when output is standard output and that is a
// terminal, where binary data must not go; else empty.
std::string TerminalRefusal(const OutputTarget& output, std::string_view what);

// The usage error of -o '', which names no file; empty for any other name.
std::string NamesNoOutput(const std::string& output);

// The usage error of an output that names its own input, however either is spelt (links
// followed), as PlanOutputs tells it; empty when they differ or either is "-".
std::string OverwritesItsInput(const std::string& input, const std::string& output);

// The same for an input that is a numbered sequence (input as given, its parsed pattern): the
// error when output names any frame of it, existing or not, however it is spelt.
std::string OverwritesAFrame(const std::string& input, const SequencePattern& pattern,
                             const std::string& output);

// Error lines for the folders that outputs would be written into and that are missing (or are
// no folder), each folder said once, in the order of the outputs; empty when every folder is
// there. Checked before any input is read, so that a batch never reads its inputs only to find
// that none of them can be written.
std::string MissingOutputFolders(const std::vector<OutputTarget>& outputs);

// Saves contents to output: a file through the core's SaveFile, with every promise it makes,
// as a write under way (an interruption waits for it), or standard output.
SaveResult SaveOutput(const OutputTarget& output, const FileContents& contents);

// Why output could not be saved: the save's reason, the output's name shown as ShownName shows
// every name.
std::string SaveFailureReason(const OutputTarget& output, const SaveResult& result);

// Saves a file made whole in memory (a picture, a scene) to output; the error line when that
// failed, else empty.
std::string SaveOutputFile(const OutputTarget& output, const FileContents& contents);

// Saves volume as format to output, and says so in report: a failure among its errors (about
// input), a file that --no-clobber keeps, also one that appeared while the input was read,
// among its notes.
void SaveVolume(const std::string& input, const OutputTarget& output, VolumeFormat format,
                const Volume& volume, InputReport& report);

// Writes the df3 file of volume to output behind load, which reads input into it (see
// WriteDf3BehindLoad), as a write under way from the file's start that an interrupt, once it
// comes, makes give up, and says so in report as SaveVolume does. False when nothing was written for the load's
// sake: the read failed or was given up on, or the volume shaped by transforms cannot be a df3
// file; the conversion then ends as it would after a read.
bool SaveDf3BehindRead(const std::string& input, const OutputTarget& output,
                       const VolumeTransforms& transforms, Volume& volume, const Df3Load& load,
                       InputReport& report);

// The note for an output that --no-clobber keeps.
std::string KeptOutputNote(const OutputTarget& output);

}  // namespace voxloom::cli
