/*
 * Reads the kernel's page counts for this process and turns the resident pages into bytes.
 */
#include "tests/support/memory_use.h"

#include <unistd.h>

#include <fstream>

namespace voxloom::test {

std::optional<std::size_t> ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t totalPages = 0;
  std::size_t residentPages = 0;
  // Also fails when the file could not be opened.
  if (!(statm >> totalPages >> residentPages)) return std::nullopt;
  return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace voxloom::test
