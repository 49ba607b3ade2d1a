#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace voxloom::cli {

// The one writer of voxloom-cli's text, shared by every thread of a run: errors and notes on
// standard error, summaries and the output asked for on standard output, and at most one
// self-updating status line on standard error that the other lines never break into. Each call
// writes whole lines at once.
class Console {
 public:
  // Quiet drops everything but errors.
  explicit Console(bool quiet) : quiet_(quiet) {}

  // Lines on standard error, always written.
  void Error(std::string_view lines);
  // Lines on standard error, dropped when quiet.
  void Note(std::string_view lines);
  // Lines on standard output, dropped when quiet. Once a write to standard output has failed,
  // neither this nor Output tries it again.
  void Summary(std::string_view lines);
  // Lines on standard output, always written.
  void Output(std::string_view lines);
  // The system's error number of the write to standard output that failed, 0 while none has.
  int StandardOutputError();

  // Shows text, one line with no line end, as the status line, replacing the one shown.
  void ShowStatus(std::string_view text);
  // Ends the status line: it stays as last shown, followed by a line end.
  void EndStatus();

 private:
  void WriteError(std::string_view lines);
  void WriteOutput(std::string_view lines);

  const bool quiet_;
  std::mutex mutex_;
  std::string status_;
  int standardOutputError_ = 0;
};

}  // namespace voxloom::cli
