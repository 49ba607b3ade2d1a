#include "cli/console.h"

#include <cerrno>
#include <cstdio>

namespace voxloom::cli {
namespace {

// Back to the start of the line and clear it, so that a shorter text leaves nothing behind.
constexpr std::string_view kClearLine = "\r\033[K";

// Writes text and flushes it; the system's error number when that failed, else 0.
int Put(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
      std::fflush(stream) == 0) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

}  // namespace

void Console::WriteError(std::string_view lines) {
  if (status_.empty()) {
    Put(stderr, lines);
    return;
  }
  std::string text(kClearLine);
  text.append(lines).append(status_);
  Put(stderr, text);
}

void Console::WriteOutput(std::string_view lines) {
  if (standardOutputError_ == 0) standardOutputError_ = Put(stdout, lines);
}

void Console::Error(std::string_view lines) {
  const std::lock_guard lock(mutex_);
  WriteError(lines);
}

void Console::Note(std::string_view lines) {
  if (quiet_) return;
  const std::lock_guard lock(mutex_);
  WriteError(lines);
}

void Console::Summary(std::string_view lines) {
  if (quiet_) return;
  const std::lock_guard lock(mutex_);
  WriteOutput(lines);
}

void Console::Output(std::string_view lines) {
  const std::lock_guard lock(mutex_);
  WriteOutput(lines);
}

int Console::StandardOutputError() {
  const std::lock_guard lock(mutex_);
  return standardOutputError_;
}

void Console::ShowStatus(std::string_view text) {
  const std::lock_guard lock(mutex_);
  status_ = text;
  std::string line(kClearLine);
  line.append(status_);
  Put(stderr, line);
}

void Console::EndStatus() {
  const std::lock_guard lock(mutex_);
  if (status_.empty()) return;
  status_.clear();
  Put(stderr, "\n");
}

}  // namespace voxloom::cli
