#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace voxloom::fuzz {
namespace {

struct ScratchFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("voxloom-fuzz-" + std::to_string(std::random_device()()));
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

const std::filesystem::path& InputPath() {
  static const ScratchFile file;
  return file.path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace voxloom::fuzz
