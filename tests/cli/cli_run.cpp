/*
 * Runs a shell command in a given folder and collects its exit status and both output streams, and
 * reads a folder tree into a map for comparison. The streams go through files in a separate
 * temporary folder, so FilesIn on the working folder does not list them.
 */
#include "tests/cli/cli_run.h"

#include <chrono>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace voxloom::test {

CliRun RunInFolder(const std::string& command, const std::filesystem::path& folder,
                   const std::filesystem::path& program) {
  const TemporaryFolder streams;
  const std::filesystem::path out = streams.Path() / "stdout";
  const std::filesystem::path err = streams.Path() / "stderr";
  // The folder travels as $0, so its spaces or quotes need no escaping. The command is pasted in
  // before "; }", so it must not end in a semicolon itself.
  const std::string script = "set -o pipefail; cd \"$0\" && { " + command + "; } >\"" +
                             out.string() + "\" 2>\"" + err.string() + "\"";
  const ProcessResult result = RunProcess(
      {"/bin/bash", "-c", script, folder.string()}, std::chrono::seconds(60),
      {"CLI=" + program.string()});

  CliRun run;
  run.exitStatus = result.exitStatus;
  run.standardOutput = ReadText(out);
  std::istringstream lines(ReadText(err));
  for (std::string line; std::getline(lines, line);) run.stderrLines.push_back(line);
  return run;
}

std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) continue;
    files[std::filesystem::relative(entry.path(), folder).string()] = ReadText(entry.path());
  }
  return files;
}

}  // namespace voxloom::test
