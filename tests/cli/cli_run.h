#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voxloom::test {

// What a run of a shell command gave.
struct CliRun {
  std::optional<int> exitStatus;  // nothing when it was killed at the time limit
  std::vector<std::string> stderrLines;
  std::string standardOutput;
};

// Runs command with bash (pipefail on) in folder, with $CLI naming program, the voxloom-cli
// under test; standard input is /dev/null unless the command redirects it.
CliRun RunInFolder(const std::string& command, const std::filesystem::path& folder,
                   const std::filesystem::path& program = VOXLOOM_CLI);

// Every file under folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder);

}  // namespace voxloom::test
