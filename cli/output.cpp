#include "cli/output.h"

#include <map>
#include <system_error>

#include "cli/shown_name.h"

namespace voxloom::cli {
namespace {

namespace fs = std::filesystem;

fs::path Df3NameFor(const fs::path& input) {
  // A folder given as "scan/" is named by its last part, as "scan" is.
  fs::path name = input.has_filename() ? input : input.parent_path();
  return name.replace_extension(".df3");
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
                       const std::optional<std::string>& option, std::size_t firstNumber) {
  OutputPlan plan;
  const auto fail = [&plan](std::string why) {
    plan.outputs.clear();
    plan.error = std::move(why);
    return plan;
  };
  // An empty name would be taken for standard output further on.
  if (option && option->empty()) return fail("-o '' names no file; give -o - for standard output");
  const bool single = option && (*option == kStandardStream ||
                                 (!NamesFolder(*option) &&
                                  !SequencePattern::LooksLikePattern(*option)));
  if (single && inputs.size() != 1) return fail(OneOutputForMany(*option, inputs.size()));
  std::optional<SequencePattern> pattern;
  if (option && !single && !NamesFolder(*option)) {
    std::string why;
    pattern = SequencePattern::Parse(*option, why);
    if (!pattern) return fail("-o " + QuotedName(*option) + ": " + why);
    plan.numbered = true;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const bool fromStandardInput = inputs[i] == kStandardStream;
    if (!option) {
      if (fromStandardInput) return fail("standard input needs -o to name its output");
      plan.outputs.push_back({Df3NameFor(PathOfUtf8(inputs[i]))});
    } else if (*option == kStandardStream) {
      plan.outputs.push_back({});
    } else if (single) {
      plan.outputs.push_back({PathOfUtf8(*option)});
    } else if (pattern) {
      plan.outputs.push_back({PathOfUtf8(pattern->Format(firstNumber + i))});
    } else {
      if (fromStandardInput) {
        return fail("standard input has no name to give its output in " + QuotedName(*option));
      }
      plan.outputs.push_back(
          {PathOfUtf8(*option) / Df3NameFor(PathOfUtf8(inputs[i])).filename()});
    }
  }
  return plan;
}

}  // namespace

OutputPlan PlanOutputs(const std::vector<std::string>& inputs,
                       const std::optional<std::string>& option, std::size_t firstNumber) {
  OutputPlan plan = NameOutputs(inputs, option, firstNumber);
  if (!plan.error.empty()) return plan;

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
      return {{}, input->second == i
                      ? OverwritesItsInput(inputs[i], Utf8OfPath(output.path))
                      : QuotedName(inputs[i]) + " would be written over the input " +
                            QuotedName(inputs[input->second])};
    }
    const auto [earlier, added] = outputKeys.emplace(key, i);
    if (!added) {
      return {{}, QuotedName(inputs[earlier->second]) + " and " + QuotedName(inputs[i]) +
                      " would both be written to " + QuotedName(Utf8OfPath(output.path))};
    }
  }
  return plan;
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

}  // namespace voxloom::cli
