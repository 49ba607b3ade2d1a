/*
 * Runs a program with its stdout and stderr in one file, and waits for it under a time limit.
 * Start spawns the child and hands back an object that owns it; WaitForExit polls it, and Kill
 * ends it if no exit has been recorded. exitStatus_ ties them together: while it is empty the
 * child still has to be reaped, and once set, pid_ is not signalled or waited for again.
 * RunProcess joins these steps and returns the output as text.
 */
#include "tests/support/child_process.h"

#include "tests/support/test_files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace voxloom::test {
namespace {

// The current environment with extraEnv's entries replacing those of the same name.
std::vector<std::string> MergeEnvironment(const std::vector<std::string>& extraEnv) {
  std::vector<std::string> merged(extraEnv);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string current(*entry);
    // The name keeps its '=', so that an extra "HOMEPAGE=x" does not replace "HOME=/a": "HOME=" is
    // no prefix of it.
    const std::string name = current.substr(0, current.find('=') + 1);
    bool overridden = false;
    for (const std::string& extra : extraEnv) overridden |= extra.starts_with(name);
    if (!overridden) merged.push_back(current);
  }
  return merged;
}

// The pointers lead into the strings themselves, so the vector must outlive the result and stay
// unchanged; the closing null marks the end for the spawn call.
std::vector<char*> MakeArgumentArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                const std::filesystem::path& outputFile,
                                                const std::vector<std::string>& extraEnv) {
  std::vector<std::string> arguments(argv);
  std::vector<std::string> environment = MergeEnvironment(extraEnv);
  std::vector<char*> argumentArray = MakeArgumentArray(arguments);
  std::vector<char*> environmentArray = MakeArgumentArray(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after stdout is opened, as the actions run in order; sharing one file offset, the two
  // streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // Its own process group, so that a kill reaches whatever the program started in turn.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argumentArray[0], &actions, &attributes,
                                 argumentArray.data(), environmentArray.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::nullopt;
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), exitStatus_(other.exitStatus_) {
  // A set status makes the moved-from object's destructor leave the child alone.
  other.exitStatus_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = other.pid_;
    exitStatus_ = other.exitStatus_;
    other.exitStatus_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() { Kill(); }

void ChildProcess::Kill() noexcept {
  if (exitStatus_) return;
  // The negative number signals the whole process group, whose id is the child's own pid; the wait
  // then reaps the child.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  exitStatus_ = -1;
}

// Gives the exit code, -1 for a child ended by a signal, or nothing if it still runs at the
// deadline; it is not killed here. A timeout of zero still checks once.
std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitStatus_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return exitStatus_;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const std::vector<std::string>& extraEnv) {
  std::string outputName =
      (std::filesystem::temp_directory_path() / "voxloom-process-XXXXXX").string();
  const int outputFd = mkstemp(outputName.data());
  if (outputFd < 0) return {};
  close(outputFd);

  ProcessResult result;
  if (std::optional<ChildProcess> child = ChildProcess::Start(argv, outputName, extraEnv)) {
    // A child that outlasts the timeout is killed as this block ends, before its output is read.
    result.exitStatus = child->WaitForExit(timeout);
  }
  result.output = ReadText(outputName);
  std::filesystem::remove(outputName);
  return result;
}

}  // namespace voxloom::test
