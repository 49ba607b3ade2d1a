#pragma once

namespace voxloom::cli {

// Makes SIGINT, SIGTERM and SIGHUP end the program as they normally do, at once, except while
// an output file is being written: a save's temporary file would be left behind, so the end
// waits until the writes under way are done (their system calls restarted, not failed), and
// no new one starts meanwhile, however many threads write. Call once, early.
void EndOnInterruptBetweenWrites();

// True once one of those signals has come: a write under way that can still be given up on
// (one behind its read) gives up, and the program ends.
bool InterruptPending();

// Marks the write of an output file under way for as long as it lives. Never returns from its
// construction once one of those signals has come: the write does not start, and the program
// ends when the writes under way are done.
class WriteUnderWay {
 public:
  WriteUnderWay();
  ~WriteUnderWay();
  WriteUnderWay(const WriteUnderWay&) = delete;
  WriteUnderWay& operator=(const WriteUnderWay&) = delete;
};

}  // namespace voxloom::cli
