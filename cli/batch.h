#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cli/console.h"

namespace voxloom::cli {

// How a run's threads are spent on its inputs: several small files side by side, or the
// threads of one file's parallel reader; a batch of a few files gets some of each.
struct ThreadShare {
  unsigned workers = 1;        // inputs handled at once
  unsigned readerThreads = 1;  // threads of each input's reader
};
ThreadShare ShareThreads(std::size_t inputs, unsigned jobs);

// Calls work(index) for every index below count, on `workers` threads (the calling one among
// them), each taking the next index not yet taken. Returns when all are done.
void RunBatch(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work);

// What one input has to say, held back until every input before it has had its say, so that a
// run prints the same lines in the same order however many threads it used.
struct InputReport {
  std::string errors;   // for standard error, always
  std::string notes;    // for standard error, unless quiet
  std::string summary;  // for standard output, unless quiet
  bool failed = false;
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
