// Feeds arbitrary bytes to the reader the way a file reaches it (written to disk, then read),
// once on one thread and once split into tiny chunks over several, and traps on any difference
// between the two; then saves what was loaded, so the writer sees every input too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/df3_writer.h"
#include "core/voxel_text_reader.h"
#include "tests/support/read_outcome.h"

namespace {

using voxloom::ParallelReadSettings;

// Keeps the fuzzer's memory small: sizes beyond it fail the way an allocation failure does.
constexpr std::size_t kFuzzCellLimit = std::size_t{1} << 22;

// The one file every input is written to, removed when the process ends.
struct ScratchFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("voxloom-fuzz-" + std::to_string(std::random_device()()) + ".txt");
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& InputPath() {
  static const ScratchFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  const auto single = voxloom::test::ReadWith(InputPath(), ParallelReadSettings::OneThread(),
                                              kFuzzCellLimit);
  // A failure must always say why, and success never carries a reason.
  if (single.result.ok != single.result.reason.empty()) __builtin_trap();

  // Chunk sizes from 1 byte up, taken from the input so that the fuzzer explores the cuts.
  const std::size_t chunkSize = 1 + (size == 0 ? 0u : data[size - 1] % 97u);
  const auto split = voxloom::test::ReadWith(
      InputPath(), ParallelReadSettings::Split(chunkSize, 3), kFuzzCellLimit);
  if (!voxloom::test::OutcomeDifference(split, single).empty()) __builtin_trap();

  voxloom::WriteDf3("/dev/null", single.volume);
  return 0;
}
