/*
 * Gives a test its own folder on disk, and reads and writes whole files in binary mode, so that
 * line ends and zero bytes pass unchanged.
 */
#include "tests/support/test_files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace voxloom::test {

TemporaryFolder::TemporaryFolder() {
  std::string name = (std::filesystem::temp_directory_path() / "voxloom-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so name holds the real path afterwards.
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary folder: " + name);
  path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error_code, a failed removal cannot throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryFolder::Write(const std::string& name,
                                             const std::string& text) const {
  const auto path = path_ / name;
  // The unnamed stream is flushed and closed when this statement ends, before the path is handed
  // out.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

}  // namespace voxloom::test
