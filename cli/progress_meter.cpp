/*
 * Counts the bytes and files of a batch and draws them as one status line from a background
 * thread. Readers report through the functions ForInput hands out, which add to atomic counters
 * without taking the mutex; the thread reads those counters at each redraw. The mutex and
 * condition variable serve to stop the thread promptly when the meter is destroyed. With the mode
 * off there is no thread and the calls do nothing.
 */
#include "cli/progress_meter.h"
#include "cli/system.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace voxloom::cli {
namespace {

using namespace std::chrono_literals;

// A run that ends sooner than this shows no line unless asked to.
constexpr auto kQuietStart = 1s;
constexpr auto kRedrawInterval = 200ms;

// Divides by 1000 until the number is below 1000 or the units run out: 2500000 becomes 2.5 MB/s,
// and 5e12 stays 5000.0 GB/s.
std::string Rate(double bytesPerSecond) {
  constexpr const char* kUnits[] = {"B/s", "kB/s", "MB/s", "GB/s"};
  std::size_t unit = 0;
  while (bytesPerSecond >= 1000 && unit + 1 < std::size(kUnits)) {
    bytesPerSecond /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", bytesPerSecond, kUnits[unit]);
  return text;
}

std::string Duration(double seconds) {
  const auto whole = static_cast<std::uint64_t>(seconds + 0.5);
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, whole / 3600,
                  whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

ProgressMode ChooseProgressMode(bool quiet, bool forced) {
  if (quiet) return ProgressMode::kOff;
  if (forced) return ProgressMode::kAlways;
  return StandardErrorIsTerminal() ? ProgressMode::kAfterDelay : ProgressMode::kOff;
}

ProgressMeter::ProgressMeter(Console& console, ProgressMode mode,
                             const std::vector<std::optional<std::uint64_t>>& sizes,
                             std::string stage)
    : console_(console),
      mode_(mode),
      stage_(std::move(stage)),
      consumed_(std::make_unique<std::atomic<std::uint64_t>[]>(sizes.size())) {
  // sizes_ stays empty when off, so the other methods test the mode before they index it.
  if (mode_ == ProgressMode::kOff) return;
  sizes_.reserve(sizes.size());
  for (const std::optional<std::uint64_t>& size : sizes) {
    // An unknown size adds nothing to the total.
    sizes_.push_back(size.value_or(0));
    totalBytes_ += sizes_.back();
  }
  // Started last, because the thread reads sizes_ and totalBytes_ without a lock.
  drawer_ = std::thread([this] { Run(); });
}

ProgressMeter::~ProgressMeter() {
  if (mode_ == ProgressMode::kOff) return;
  {
    // Set under the lock, so that the thread cannot test stopping_, miss the notification and then
    // sleep out its interval.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  drawer_.join();
  // A forced line is shown at least once, with the final count.
  if (shown_ || mode_ == ProgressMode::kAlways) {
    console_.ShowStatus(Describe(std::chrono::steady_clock::now() - start_));
    console_.EndStatus();
  }
}

// The function returned holds this meter's address, so it must not be called once the meter is
// gone.
ReadProgress ProgressMeter::ForInput(std::size_t index) {
  if (mode_ == ProgressMode::kOff) return {};
  return [this, index](std::uint64_t consumed) { Advance(index, consumed); };
}

void ProgressMeter::InputDone(std::size_t index) {
  if (mode_ == ProgressMode::kOff) return;
  // A failed or short read counts as its whole size, so that the time left stays honest.
  Advance(index, sizes_[index]);
  ++filesDone_;
}

void ProgressMeter::Advance(std::size_t index, std::uint64_t consumed) {
  // Readers report running totals, not increments: 100 and then 250 add 100 and then 150. A lower
  // total takes nothing away from bytesDone_.
  const std::uint64_t before = consumed_[index].exchange(consumed);
  if (consumed > before) bytesDone_ += consumed - before;
}

void ProgressMeter::Run() {
  std::unique_lock lock(mutex_);
  // A stop within the quiet start leaves shown_ false, so the destructor prints nothing either.
  if (mode_ == ProgressMode::kAfterDelay &&
      wake_.wait_for(lock, kQuietStart, [this] { return stopping_; })) {
    return;
  }
  while (!stopping_) {
    shown_ = true;
    console_.ShowStatus(Describe(std::chrono::steady_clock::now() - start_));
    wake_.wait_for(lock, kRedrawInterval, [this] { return stopping_; });
  }
}

std::string ProgressMeter::Describe(std::chrono::steady_clock::duration elapsed) const {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Read once, since readers go on adding: the comparison and the subtraction below must see the
  // same number.
  const std::uint64_t done = bytesDone_;
  std::string text = stage_.empty() ? "" : stage_ + ", ";
  text += std::to_string(filesDone_.load()) + "/" + std::to_string(sizes_.size()) + " files";
  if (seconds > 0 && done > 0) {
    // The average since the start: 300 of 900 bytes after 2 s make 150 B/s and, for the other 600,
    // 0:04 left.
    const double rate = static_cast<double>(done) / seconds;
    text += ", " + Rate(rate);
    // Inputs of unknown size can push done past the total, where the unsigned subtraction would
    // wrap; the time left is then omitted.
    if (totalBytes_ >= done) {
      text += ", " + Duration(static_cast<double>(totalBytes_ - done) / rate) + " left";
    }
  }
  return text;
}

}  // namespace voxloom::cli
