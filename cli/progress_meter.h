#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "core/text/read_settings.h"

namespace voxloom::cli {

// When the progress line is shown: never, after the work has gone on for a while (so that
// quick runs print nothing), or from the start.
enum class ProgressMode : std::uint8_t { kOff, kAfterDelay, kAlways };

// The mode for a run: off when quiet, always when asked for, else delayed on a terminal and
// off anywhere else (a pipe, a log file).
ProgressMode ChooseProgressMode(bool quiet, bool forced);

// The self-updating progress line of a batch: files done of all, bytes per second and the time
// left, redrawn a few times a second by a thread of its own until the meter is destroyed.
class ProgressMeter {
 public:
  // sizes holds each input's size in bytes, nothing where it cannot be told; stage, when not
  // empty, leads the line and names the pass of a run that goes over its inputs more than once.
  ProgressMeter(Console& console, ProgressMode mode,
                const std::vector<std::optional<std::uint64_t>>& sizes, std::string stage = {});
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // What the reader of input index calls with its bytes consumed; empty when the line is off.
  ReadProgress ForInput(std::size_t index);
  // Input index is finished, read to its end or not.
  void InputDone(std::size_t index);

 private:
  void Advance(std::size_t index, std::uint64_t consumed);
  void Run();
  std::string Describe(std::chrono::steady_clock::duration elapsed) const;

  Console& console_;
  const ProgressMode mode_;
  const std::string stage_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::vector<std::uint64_t> sizes_;
  std::uint64_t totalBytes_ = 0;
  std::unique_ptr<std::atomic<std::uint64_t>[]> consumed_;
  std::atomic<std::uint64_t> bytesDone_{0};
  std::atomic<std::size_t> filesDone_{0};

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool shown_ = false;
  std::thread drawer_;
};

}  // namespace voxloom::cli
