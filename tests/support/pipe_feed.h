#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace voxloom::test {

// A pipe that a thread of its own fills with a text, then with zero bytes up to a count, and
// closes: the way standard input or a FIFO reaches a reader, which can read it neither twice
// nor at given offsets. A reader that stops early makes the writer fail rather than die.
class PipeFeed {
 public:
  explicit PipeFeed(std::string text, std::uint64_t zerosAfter = 0);
  // Closes the reading end, so that the writer stops, and waits for it.
  ~PipeFeed();
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;

  // A path that opens the pipe's reading end.
  std::filesystem::path Path() const;
  // Closes the reading end and waits for the writer; returns the bytes it managed to write.
  std::uint64_t Finish();

 private:
  std::string text_;
  int readEnd_ = -1;
  std::uint64_t sent_ = 0;
  std::thread writer_;
};

}  // namespace voxloom::test
