#include "cli/console.h"

#include <cstdio>

namespace voxloom::cli {
namespace {

// Back to the start of the line and clear it, so that a shorter text leaves nothing behind.
constexpr std::string_view kClearLine = "\r\033[K";

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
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
  Put(stdout, lines);
}

void Console::Output(std::string_view lines) {
  const std::lock_guard lock(mutex_);
  Put(stdout, lines);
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
