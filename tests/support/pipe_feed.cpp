/*
 * Feeds a reader through a pipe from a background thread, which the constructor starts and Finish
 * stops and joins. The thread alone changes sent_, and Finish reads it after the join, so the
 * count needs no lock.
 */
#include "tests/support/pipe_feed.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace voxloom::test {

PipeFeed::PipeFeed(std::string text, std::uint64_t zerosAfter) : text_(std::move(text)) {
  // Ignored for the whole process, so that write returns an error once no reading end is open.
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (pipe(ends) != 0) return;
  readEnd_ = ends[0];
  writer_ = std::thread([this, in = ends[1], zerosAfter] {
    const auto send = [&](const char* bytes, std::size_t size) {
      for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(in, bytes + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
        sent_ += static_cast<std::uint64_t>(n);
      }
      return true;
    };
    if (send(text_.data(), text_.size()) && zerosAfter > 0) {
      const std::vector<char> zeros(64 * 1024, 0);
      for (std::uint64_t left = zerosAfter; left > 0;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        if (!send(zeros.data(), size)) break;
        left -= size;
      }
    }
    close(in);
  });
}

PipeFeed::~PipeFeed() { Finish(); }

std::filesystem::path PipeFeed::Path() const {
  return "/proc/self/fd/" + std::to_string(readEnd_);
}

std::uint64_t PipeFeed::Finish() {
  // Closes before joining, since a writer blocked on a full pipe wakes only when its readers are
  // gone or read on. A second call skips both steps.
  if (readEnd_ >= 0) {
    close(readEnd_);
    readEnd_ = -1;
  }
  if (writer_.joinable()) writer_.join();
  return sent_;
}

}  // namespace voxloom::test
