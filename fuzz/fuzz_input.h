#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace voxloom::fuzz {

// The one file a fuzz target writes each input to, so that the readers meet it as they meet a
// user's file, by a path that opens a regular file: a file in memory (memfd), which costs no
// disk writeback, gone when the process ends.
const std::filesystem::path& InputPath();

// A folder of the process's own for the files a target writes, in memory where there is one
// (/dev/shm) so that no write waits on a disk, else in the temporary folder; made at the first
// call and removed when the process ends. The process aborts when it cannot be made.
const std::filesystem::path& ScratchFolder();

// Makes the reads that a signal interrupts (libFuzzer's timer among them) go on, as they do
// under the programs' own handlers, rather than fail with EINTR; call once before any read.
void RestartInterruptedReads();

// Writes the input to InputPath(), replacing what was there; false when it could not be written
// whole.
bool WriteInput(const std::uint8_t* data, std::size_t size);

// Ends the process with "fuzz check failed: WHAT" unless condition holds: how a target tells
// libFuzzer that it found an input the program mishandles. The plain string form builds
// nothing, for checks made once a cell or a pixel.
void Check(bool condition, const char* what);
inline void Check(bool condition, const std::string& what) { Check(condition, what.c_str()); }

}  // namespace voxloom::fuzz
