/*
 * Gives a test a randomly named folder that goes with the object, and reads and writes whole files
 * in it byte for byte.
 */
#include "tests/test_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace voxloom::testing {

TemporaryFolder::TemporaryFolder() {
  std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = base / ("voxloom-test-" + std::to_string(entropy()));
    // create_directory returns false when the folder already exists, so a taken name leads to
    // another attempt and the object never adopts, or later deletes, a folder it did not make.
    // Other errors throw.
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no temporary folder could be made");
}

TemporaryFolder::~TemporaryFolder() {
  // Keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryFolder::Write(const std::string& name,
                                             const std::string& text) const {
  const auto path = path_ / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no characters, hence an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace voxloom::testing
