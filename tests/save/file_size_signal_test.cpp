// The window program ignores SIGXFSZ from its start, so that a save beyond the file-size limit
// (ulimit -f) fails like any other instead of killing the window. Read from the running
// program's own signal mask, under the limit that would otherwise kill it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using namespace std::chrono_literals;

// The signals a process ignores, from the SigIgn line of its status; nothing when unreadable.
std::optional<unsigned long long> IgnoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return std::nullopt;
}

TEST(FileSizeSignal, TheWindowProgramIgnoresIt) {
  const test::TemporaryFolder folder;
  const std::filesystem::path pidFile = folder.Path() / "pid";
  // The shell, prlimit and the program are one process in turn, so the shell's id is the
  // program's.
  std::optional<test::ChildProcess> window = test::ChildProcess::Start(
      {"sh", "-c",
       "echo $$ > '" + pidFile.string() + "'; exec prlimit --fsize=1000 '" +
           VOXLOOM_WINDOW_PROGRAM + "'"},
      folder.Path() / "output.txt", {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(window);
  const unsigned long long bit = 1ull << (SIGXFSZ - 1);
  bool ignored = false;
  for (int i = 0; i < 200 && !ignored; ++i) {
    std::this_thread::sleep_for(50ms);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    std::string name;
    std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
    const std::optional<unsigned long long> mask = IgnoredSignals(pid);
    ignored = pid > 0 && name == "voxloom" && mask && (*mask & bit) != 0;
  }
  EXPECT_TRUE(ignored) << test::ReadText(folder.Path() / "output.txt");
}

}  // namespace
}  // namespace voxloom
