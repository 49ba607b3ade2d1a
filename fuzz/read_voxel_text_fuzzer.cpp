// Feeds arbitrary bytes to the reader the way a file reaches it (written to disk, then read),
// and saves whatever was loaded, so both formats' code paths see every input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/df3_writer.h"
#include "core/voxel_text_reader.h"

namespace {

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

  voxloom::VoxelVolume volume(kFuzzCellLimit);
  const voxloom::LoadResult result = voxloom::ReadVoxelText(InputPath(), volume);
  if (result.ok == result.reason.empty()) {
    voxloom::WriteDf3("/dev/null", volume);
  } else {
    __builtin_trap();  // a failure must always say why, and success never carries a reason
  }
  return 0;
}
