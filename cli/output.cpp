#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/shown_name.h"
#include "cli/system.h"
#include "core/df3/df3_writer.h"
#include "core/sources/raw_writer.h"
#include "core/text/voxel_text_writer.h"

namespace voxloom::cli {
namespace {

namespace fs = std::filesystem;

// The extension of each format's files, in the order of VolumeFormat.
constexpr const char* kExtensions[] = {".df3", ".txt", ".raw"};

fs::path NameFor(const fs::path& input, VolumeFormat format) {
  // A folder given as "scan/" or "scan/." is named by its last part, as "scan" is.
  fs::path name = input;
  while ((!name.has_filename() || name.filename() == ".") && name.has_relative_path()) {
    name = name.parent_path();
  }
  // "." and ".." name a folder by no name of its own: its real one, beside it.
  if (name.empty() || name.filename() == "..") {
    const fs::path folder = name.empty() ? fs::path(".") : name;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(folder, error);
    if (!error && real.has_filename()) name = (folder / "..").lexically_normal() / real.filename();
  }
  return name.replace_extension(kExtensions[static_cast<int>(format)]);
}

// The format -o asks for by its name's extension, for a name that is no folder.
VolumeFormat FormatOfName(const std::string& option) {
  const fs::path extension = PathOfUtf8(option).extension();
  if (extension == kExtensions[static_cast<int>(VolumeFormat::kText)]) return VolumeFormat::kText;
  if (extension == kExtensions[static_cast<int>(VolumeFormat::kRaw)]) return VolumeFormat::kRaw;
  return VolumeFormat::kDf3;
}

// A name that ends in a separator has no file name: "out/", and "C:\out\" on Windows.
bool NamesFolder(const std::string& option) {
  std::error_code ignored;
  const fs::path path = PathOfUtf8(option);
  return !path.has_filename() || fs::is_directory(path, ignored);
}

// The same text for every spelling of one file: absolute, normal, its existing symbolic links
// followed.
std::string FileKey(const fs::path& path) {
  std::error_code error;
  fs::path key = fs::weakly_canonical(path, error);
  if (error) key = fs::absolute(path, error).lexically_normal();
  return Utf8OfPath(key);
}

// A plan of no output, refused for why.
OutputPlan Refused(std::string why) {
  OutputPlan plan;
  plan.error = std::move(why);
  return plan;
}

// Why -o cannot take several inputs; for a bare word that names nothing yet, such as "frames",
// the folder that was probably meant.
std::string OneOutputForMany(const std::string& option, std::size_t inputs) {
  std::string why = "-o " + QuotedName(option) + " names one output, but " +
                    std::to_string(inputs) + " inputs were given";
  std::error_code ignored;
  if (option != kStandardStream && PathOfUtf8(option).extension().empty() &&
      !fs::exists(fs::symlink_status(PathOfUtf8(option), ignored))) {
    why += "; to write them into a folder, create it and give -o " + QuotedName(option + "/");
  }
  return why;
}

// The output of each input, or why there is none; the checks across inputs come after.
OutputPlan NameOutputs(const std::vector<std::string>& inputs,
                       const std::optional<std::string>& option,
                       std::optional<VolumeFormat> format, std::size_t firstNumber) {
  OutputPlan plan;
  if (option) {
    if (std::string error = NamesNoOutput(*option); !error.empty()) return Refused(std::move(error));
  }
  const bool single = option && (*option == kStandardStream ||
                                 (!NamesFolder(*option) &&
                                  !SequencePattern::LooksLikePattern(*option)));
  if (single && inputs.size() != 1) return Refused(OneOutputForMany(*option, inputs.size()));
  std::optional<SequencePattern> pattern;
  if (option && !single && !NamesFolder(*option)) {
    std::string why;
    pattern = SequencePattern::Parse(*option, why);
    if (!pattern) return Refused("-o " + QuotedName(*option) + ": " + why);
    plan.numbered = true;
  }
  plan.format = format ? *format
                : option && (single || pattern) ? FormatOfName(*option)
                                                : VolumeFormat::kDf3;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const bool fromStandardInput = inputs[i] == kStandardStream;
    if (!option) {
      if (fromStandardInput) return Refused("standard input needs -o to name its output");
      plan.outputs.push_back({NameFor(PathOfUtf8(inputs[i]), plan.format)});
    } else if (*option == kStandardStream) {
      plan.outputs.push_back({});
    } else if (single) {
      plan.outputs.push_back({PathOfUtf8(*option)});
    } else if (pattern) {
      plan.outputs.push_back({PathOfUtf8(pattern->Format(firstNumber + i))});
    } else {
      if (fromStandardInput) {
        return Refused("standard input has no name to give its output in " + QuotedName(*option));
      }
      plan.outputs.push_back(
          {PathOfUtf8(*option) / NameFor(PathOfUtf8(inputs[i]), plan.format).filename()});
    }
  }
  return plan;
}

}  // namespace

std::optional<VolumeFormat> FormatNamed(std::string_view word) {
  if (word == "df3") return VolumeFormat::kDf3;
  if (word == "text") return VolumeFormat::kText;
  if (word == "raw") return VolumeFormat::kRaw;
  return std::nullopt;
}

OutputPlan PlanOutputs(const std::vector<std::string>& inputs,
                       const std::optional<std::string>& option,
                       std::optional<VolumeFormat> format, bool noClobber,
                       std::size_t firstNumber) {
  OutputPlan plan = NameOutputs(inputs, option, format, firstNumber);
  if (!plan.error.empty()) return plan;
  for (OutputTarget& output : plan.outputs) {
    if (noClobber && !output.ToStandardOutput()) output.existing = ExistingFile::kKeep;
  }

  std::map<std::string, std::size_t> inputKeys;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] != kStandardStream) inputKeys.emplace(FileKey(PathOfUtf8(inputs[i])), i);
  }
  std::map<std::string, std::size_t> outputKeys;
  for (std::size_t i = 0; i < plan.outputs.size(); ++i) {
    const OutputTarget& output = plan.outputs[i];
    if (output.ToStandardOutput()) continue;
    const std::string key = FileKey(output.path);
    if (const auto input = inputKeys.find(key); input != inputKeys.end()) {
      return Refused(input->second == i
                         ? OverwritesItsInput(inputs[i], Utf8OfPath(output.path))
                         : QuotedName(inputs[i]) + " would be written over the input " +
                               QuotedName(inputs[input->second]));
    }
    const auto [earlier, added] = outputKeys.emplace(key, i);
    if (!added) {
      return Refused(QuotedName(inputs[earlier->second]) + " and " + QuotedName(inputs[i]) +
                     " would both be written to " + QuotedName(Utf8OfPath(output.path)));
    }
  }
  return plan;
}

std::string NamesNoOutput(const std::string& output) {
  // An empty name would be taken for standard output further on.
  return output.empty() ? "-o '' names no file; give -o - for standard output" : "";
}

std::string OverwritesItsInput(const std::string& input, const std::string& output) {
  if (input == kStandardStream || output == kStandardStream) return "";
  if (FileKey(PathOfUtf8(input)) != FileKey(PathOfUtf8(output))) return "";
  return QuotedName(input) + " would be written over itself";
}

std::string OverwritesAFrame(const std::string& input, const SequencePattern& pattern,
                             const std::string& output) {
  if (output == kStandardStream) return "";
  const fs::path key = PathOfUtf8(FileKey(PathOfUtf8(output)));
  const fs::path folder = PathOfUtf8(input).parent_path();
  if (FileKey(folder.empty() ? fs::path(".") : folder) != Utf8OfPath(key.parent_path())) return "";
  const std::optional<std::size_t> number = pattern.NumberOf(Utf8OfPath(key.filename()));
  if (!number) return "";
  return QuotedName(output) + " would be written over frame " + std::to_string(*number) +
         " of " + QuotedName(input);
}

OutputTarget NamedOutput(const std::string& option) {
  if (option == kStandardStream) return {};
  return {PathOfUtf8(option)};
}

std::string TerminalRefusal(const OutputTarget& output, std::string_view what) {
  if (!output.ToStandardOutput() || !StandardOutputIsTerminal()) return "";
  return "refusing to write " + std::string(what) + " to a terminal";
}

std::string MissingOutputFolders(const std::vector<OutputTarget>& outputs) {
  std::string errors;
  std::set<std::string> checked;
  for (const OutputTarget& output : outputs) {
    if (output.ToStandardOutput()) continue;
    const std::string folder = Utf8OfPath(output.path.parent_path());
    // A bare name goes into the working folder, which a process always has.
    if (folder.empty() || !checked.insert(folder).second) continue;
    const int error = FolderError(output.path.parent_path());
    if (error == 0) continue;
    // Shown with the system's own separator at its end: "out/", or "C:\out\" on Windows.
    errors += ProgramMessage("cannot write into " +
                             ShownName(Utf8OfPath(output.path.parent_path() / "")) + ": " +
                             std::strerror(error));
  }
  return errors;
}

SaveResult SaveOutput(const OutputTarget& output, const FileContents& contents) {
  if (output.ToStandardOutput()) return SaveFile(stdout, contents);
  const WriteUnderWay underWay;
  return SaveFile(output.path, contents, output.existing);
}

std::string SaveFailureReason(const OutputTarget& output, const SaveResult& result) {
  // Standard output has no name: its reason says "the output". A refusal of the contents names
  // no file.
  if (output.ToStandardOutput() || result.systemText.empty()) return result.reason;
  return "cannot write " + ShownName(Utf8OfPath(output.path)) + ": " + result.systemText;
}

std::string SaveOutputFile(const OutputTarget& output, const FileContents& contents) {
  const SaveResult saved = SaveOutput(output, contents);
  return saved.ok() ? "" : ProgramMessage(SaveFailureReason(output, saved));
}

namespace {

// What a save of volume as format writes, or nothing with why in refused.
std::optional<FileContents> VolumeContents(VolumeFormat format, const Volume& volume,
                                           SaveResult& refused) {
  switch (format) {
    case VolumeFormat::kText: return VoxelTextContents(volume, refused);
    case VolumeFormat::kRaw: return RawContents(volume);
    case VolumeFormat::kDf3: break;
  }
  return Df3Contents(volume, refused);
}

// Reports a save of output as a failure or, for a file that --no-clobber keeps, as its note.
void ReportSave(const std::string& input, const OutputTarget& output, const SaveResult& saved,
                InputReport& report) {
  if (saved.failure == SaveFailure::kExists && output.existing == ExistingFile::kKeep) {
    report.notes = KeptOutputNote(output);
    report.skipped = true;
  } else if (!saved.ok()) {
    report.errors = FileMessage(input, SaveFailureReason(output, saved));
    report.failed = true;
  }
}

}  // namespace

void SaveVolume(const std::string& input, const OutputTarget& output, VolumeFormat format,
                const Volume& volume, InputReport& report) {
  SaveResult saved;
  if (const std::optional<FileContents> contents = VolumeContents(format, volume, saved)) {
    saved = SaveOutput(output, *contents);
  }
  ReportSave(input, output, saved, report);
}

bool SaveDf3BehindRead(const std::string& input, const OutputTarget& output,
                       const VolumeTransforms& transforms, Volume& volume, const Df3Load& load,
                       InputReport& report) {
  // Under way only from the file's start: while the input is still being opened or its sizes
  // read, nothing is written, and an interrupt ends the run at once.
  std::optional<WriteUnderWay> underWay;
  const std::optional<SaveResult> saved = WriteDf3BehindLoad(
      output.path, volume, {transforms.pad, transforms.flipY}, output.existing, load,
      [] { return !InterruptPending(); }, [&underWay] { underWay.emplace(); });
  if (!saved) return false;
  ReportSave(input, output, *saved, report);
  return true;
}

std::string KeptOutputNote(const OutputTarget& output) {
  return FileMessage(Utf8OfPath(output.path), "exists; not replaced (--no-clobber)");
}

}  // namespace voxloom::cli
