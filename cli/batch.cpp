/*
 * Splits a run's inputs by size, spreads calls over threads and puts the results back in input
 * order. Threads draw indices from one shared counter, so calls may finish in any order; a report
 * waits under a mutex until those before it have been printed.
 */
#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "core/text/read_settings.h"

namespace voxloom::cli {

BatchPlan PlanBatch(const std::vector<std::optional<std::uint64_t>>& sizes) {
  // The reader's own threshold: below it, a file is read on one thread anyway.
  const std::uint64_t large = ParallelReadSettings().minimumFileSize;
  BatchPlan plan;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    (sizes[i] && *sizes[i] >= large ? plan.large : plan.small).push_back(i);
  }
  return plan;
}

void RunBatch(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto takeAll = [&] {
    try {
      for (std::size_t index = next++; index < count; index = next++) work(index);
    } catch (...) {
      // An exception leaving a helper thread would end the program; it goes to the caller.
      next = count;
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    // Leaving this block joins the helpers, so failure can be read below without the lock.
    std::vector<std::jthread> helpers;
    // The calling thread works too and counts as one: 8 workers for 3 inputs make 2 helpers, and
    // no inputs make none.
    const std::size_t helperCount = std::min<std::size_t>(workers, count) - (count > 0 ? 1 : 0);
    helpers.reserve(helperCount);
    for (std::size_t i = 0; i < helperCount; ++i) helpers.emplace_back(takeAll);
    takeAll();
  }
  if (failure) std::rethrow_exception(failure);
}

OrderedReports::OrderedReports(Console& console, std::size_t count)
    : console_(console), reports_(count), finished_(count, false) {}

void OrderedReports::Finish(std::size_t index, InputReport report) {
  const std::lock_guard lock(mutex_);
  anyFailed_ = anyFailed_ || report.failed;
  reports_[index] = std::move(report);
  finished_[index] = true;
  // When inputs 0 to 2 finish in the order 2, 0, 1, the first call prints nothing, the second
  // prints 0 and the third prints 1 and 2.
  for (; printed_ < reports_.size() && finished_[printed_]; ++printed_) {
    InputReport& due = reports_[printed_];
    if (!due.errors.empty()) console_.Error(due.errors);
    if (!due.notes.empty()) console_.Note(due.notes);
    if (!due.summary.empty()) console_.Summary(due.summary);
    if (!due.output.empty()) console_.Output(due.output);
    due = InputReport();
  }
}

bool OrderedReports::AnyFailed() {
  const std::lock_guard lock(mutex_);
  return anyFailed_;
}

}  // namespace voxloom::cli
