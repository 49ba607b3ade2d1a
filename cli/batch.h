#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"

namespace voxloom::cli {

// How a run's threads are spent on its inputs. An input large enough for the parallel reader
// is read by all the threads, one such input after another; the smaller ones are read side by
// side, one thread each. So every thread has work, and memory holds at most one large grid
// (plus one small one per thread) however many large inputs a batch has.
struct BatchPlan {
  std::vector<std::size_t> small;  // indices of the inputs read side by side
  std::vector<std::size_t> large;  // indices of the inputs read one at a time, in order
};
// sizes holds each input's size in bytes, nothing where it cannot be told (standard input,
// which is read on one thread whatever it holds).
BatchPlan PlanBatch(const std::vector<std::optional<std::uint64_t>>& sizes);

// Calls work(index) for every index below count, on `workers` threads (the calling one among
// them), each taking the next index not yet taken. Returns when all are done; when a call
// throws, no index is taken after it, and the first exception is thrown again on the calling
// thread once every thread has stopped.
void RunBatch(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work);

// What one input has to say, held back until every input before it has had its say, so that a
// run prints the same lines in the same order however many threads it used.
struct InputReport {
  std::string errors;   // for standard error, always
  std::string notes;    // for standard error, unless quiet
  std::string summary;  // for standard output, unless quiet
  std::string output;   // for standard output, always: what the command was asked to print
  bool failed = false;
  bool skipped = false;  // left alone as asked (its output exists, --no-clobber)
};

class OrderedReports {
 public:
  OrderedReports(Console& console, std::size_t count);

  // Records input index's report and prints every report whose turn has come.
  void Finish(std::size_t index, InputReport report);
  // True when a report recorded so far failed.
  bool AnyFailed();

 private:
  Console& console_;
  std::mutex mutex_;
  std::vector<InputReport> reports_;
  std::vector<bool> finished_;
  std::size_t printed_ = 0;
  bool anyFailed_ = false;
};

}  // namespace voxloom::cli
