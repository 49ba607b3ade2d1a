#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/text/text_layout.h"

namespace voxloom {

// The path that names this process's standard input to the readers of voxel text.
inline constexpr const char* kStandardInputPath = "/dev/stdin";

// Told how far a read has got: the bytes of text consumed so far, counted from the start of
// the file. Called about once per buffer or chunk read, on one of the reading threads but never
// by two at once, with a count that never decreases; it must return quickly and not throw.
using ReadProgress = std::function<void(std::uint64_t bytesConsumed)>;

// Told that the leading cells of the grid hold their final values: first with 0 once the grid
// is sized (its sizes may then be read), then with counts that never decrease, as the read
// stores them for good. Called on one of the reading threads but never by two at once; it must
// return quickly and not throw. The cells it names are never written again by the read, so
// another thread may read them while the read goes on.
using FinalCells = std::function<void(std::size_t cellsFinal)>;

// Where the threads of a read spent their time, each phase summed over the threads: for
// measuring the reader, not for using it.
struct ReadTimings {
  unsigned threads = 0;                    // threads that read, the calling one included
  std::chrono::nanoseconds reading{0};     // getting text from the file into memory
  std::chrono::nanoseconds parsing{0};     // finding the fields and converting their values
  std::chrono::nanoseconds waiting{0};     // waiting for the chunks before to be counted
  std::chrono::nanoseconds copying{0};     // copying parsed values into the cells
};

// How ReadVoxelText reads a file: the text's layout, when and how it spreads the file's values
// over threads, and whom it tells how far it got. Beyond the layout, the settings change only
// how fast a file is read, never what the read gives; the defaults suit any machine and read
// the window's text.
struct ParallelReadSettings {
  // What separates the fields, and whether comments are skipped.
  TextLayout layout;
  // Files smaller than this are read by the field scanner, one field after another; larger
  // ones are read in chunks by the block parser, which is several times faster once a file
  // is a few tens of KiB.
  std::uint64_t minimumChunkedFileSize = std::uint64_t{64} << 10;
  // Files smaller than this are read on the calling thread alone, with no thread started.
  std::uint64_t minimumFileSize = std::uint64_t{4} << 20;
  // At most one thread reads per this many bytes of text (0: no such bound): below it, a
  // thread's start and the first touch of its buffers cost more than its share of the parse.
  std::uint64_t bytesPerThread = std::uint64_t{2} << 20;
  // Bytes of text in one piece of work (at most kMaxChunkSize); each thread holds about one
  // and a half pieces in memory.
  std::size_t chunkSize = std::size_t{256} << 10;
  // Threads reading at once, the calling one included, never more than the file has chunks;
  // 0 means one per CPU this process may use (UsableCpuCount: affinity mask and CPU quota).
  unsigned threads = 0;
  // Told of the bytes consumed as the read goes on; empty for no reports.
  ReadProgress progress;
  // Told of the cells that are final as the read goes on, for writing them behind it; empty
  // for no reports.
  FinalCells cellsFinal;
  // When not null, a read in chunks adds its times here and sets the thread count; a read by
  // the field scanner alone leaves it as it is.
  ReadTimings* timings = nullptr;
  // Bytes the field scanner is fed at a time (at least kMinReadBufferSize); tests make it small
  // so that fields straddle buffers in texts of any length.
  std::size_t readBufferSize = std::size_t{1} << 20;
  // True: the block parser finds the fields with portable 64-bit word arithmetic even where the
  // processor has AVX2, as every other processor (an ARM server) does, so that the code such a
  // machine runs is tested whole here too. It changes only the speed.
  bool portableParser = false;

  // Settings that read every file on the calling thread alone, however large, by the field
  // scanner: the plainest read, which every other must equal.
  static ParallelReadSettings OneThread() {
    ParallelReadSettings settings;
    settings.minimumChunkedFileSize = UINT64_MAX;
    settings.minimumFileSize = UINT64_MAX;
    settings.threads = 1;
    return settings;
  }
  // Settings that spread any file, however small, over threads in chunks of chunkSize bytes.
  static ParallelReadSettings Split(std::size_t chunkSize, unsigned threads) {
    ParallelReadSettings settings;
    settings.minimumChunkedFileSize = 0;
    settings.minimumFileSize = 0;
    settings.bytesPerThread = 0;
    settings.chunkSize = chunkSize;
    settings.threads = threads;
    return settings;
  }
};

// The largest chunkSize used, so that a thread never holds more than 16 MiB for 8-bit cells
// (40 MiB for real values).
inline constexpr std::size_t kMaxChunkSize = std::size_t{8} << 20;

// The smallest readBufferSize used: a byte-order mark must fit in the first buffer.
inline constexpr std::size_t kMinReadBufferSize = 4;

}  // namespace voxloom
