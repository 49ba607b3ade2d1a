#pragma once

#include <cstddef>
#include <cstdint>

namespace voxloom {

// When and how ReadVoxelText spreads a file's values over threads. The settings change only
// how fast a file is read, never what the read gives; the defaults suit any machine.
struct ParallelReadSettings {
  // Files smaller than this are read on the calling thread alone, with no thread started.
  std::uint64_t minimumFileSize = std::uint64_t{4} << 20;
  // Bytes of text in one piece of work (at most kMaxChunkSize); each thread holds about one
  // and a half pieces in memory.
  std::size_t chunkSize = std::size_t{256} << 10;
  // Threads reading at once, the calling one included; 0 means one per hardware thread.
  unsigned threads = 0;
};

// The largest chunkSize used, so that a thread never holds more than 16 MiB.
inline constexpr std::size_t kMaxChunkSize = std::size_t{8} << 20;

}  // namespace voxloom
