#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace voxloom::test {

// A program started in the background, its standard output and error going to one file. The
// destructor kills it if it is still running, so no test leaves a process behind.
class ChildProcess {
 public:
  // Starts argv[0] (looked up on PATH) with the current environment plus the NAME=value
  // entries of extraEnv. Nothing when it cannot be started.
  static std::optional<ChildProcess> Start(const std::vector<std::string>& argv,
                                           const std::filesystem::path& outputFile,
                                           const std::vector<std::string>& extraEnv = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Waits up to timeout for the program to end. Its exit status, or -1 when a signal ended it;
  // nothing when it is still running.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

 private:
  explicit ChildProcess(pid_t pid) noexcept : pid_(pid) {}
  // Kills the program and its process group unless it has already been seen to end.
  void Kill() noexcept;

  pid_t pid_;
  std::optional<int> exitStatus_;
};

struct ProcessResult {
  // Empty when the program could not be started or was killed at the timeout.
  std::optional<int> exitStatus;
  // Standard output and error, interleaved.
  std::string output;
};

// Runs argv to its end, killing it after timeout.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const std::vector<std::string>& extraEnv = {});

}  // namespace voxloom::test
