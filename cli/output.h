#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/sequence_pattern.h"
#include "cli/standard_stream.h"
#include "core/save/save.h"
#include "core/system/utf8_path.h"

namespace voxloom::cli {

// Where one input's df3 goes: a file, or standard output when path is empty, and what becomes
// of a file already there (kKeep for --no-clobber).
struct OutputTarget {
  std::filesystem::path path;
  ExistingFile existing = ExistingFile::kReplace;
  bool ToStandardOutput() const noexcept { return path.empty(); }
};

// The outputs of a convert run, one per input in order, or why the inputs and -o cannot go
// together (a usage error).
struct OutputPlan {
  std::vector<OutputTarget> outputs;
  std::string error;
  bool numbered = false;  // the outputs are numbered by a pattern, in input order
};

// Where each input goes, as -o (option) says:
// - no -o: beside the input, its last extension replaced by .df3 (added when it has none);
// - "-": standard output, for exactly one input;
// - a name ending in a folder separator (/, and \ on Windows) or naming an existing folder:
//   in that folder, under the input's name;
// - a name holding %: a numbered sequence (see SequencePattern), numbered from firstNumber up
//   in input order;
// - any other name: that file, for exactly one input.
// An empty name names nothing.
// Standard input has no name of its own, so it needs -o FILE, a pattern or -o -. Two inputs
// bound for the same file, and an output that is one of the inputs, are errors too, all found
// before anything is read or written.
OutputPlan PlanOutputs(const std::vector<std::string>& inputs,
                       const std::optional<std::string>& option, std::size_t firstNumber = 0);

// The usage error of an output that names its own input, however either is spelt (links
// followed), as PlanOutputs tells it; empty when they differ or either is "-".
std::string OverwritesItsInput(const std::string& input, const std::string& output);

// The same for an input that is a numbered sequence (input as given, its parsed pattern): the
// error when output names any frame of it, existing or not, however it is spelt.
std::string OverwritesAFrame(const std::string& input, const SequencePattern& pattern,
                             const std::string& output);

}  // namespace voxloom::cli
