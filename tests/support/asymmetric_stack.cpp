/*
 * Paints each slice pixel by pixel from IsLit and writes it as a PNG; the first failed write
 * throws, leaving the slices before it in the folder.
 */
#include "tests/support/asymmetric_stack.h"

#include <stdexcept>
#include <string>

namespace voxloom::test {

void WriteAsymmetricStack(const std::filesystem::path& folder) {
  const char* const names[] = {"slice1.png", "slice2.png", "slice10.png"};
  for (int z = 0; z < kStackSlices; ++z) {
    const TestPicture picture = TestPicture::Grey(
        kStackWidth, kStackHeight, [z](int x, int row) { return IsLit(x, row, z) ? 255 : 0; });
    if (!WritePng(folder / names[z], picture, 8)) {
      throw std::runtime_error(std::string("cannot write ") + names[z]);
    }
  }
}

}  // namespace voxloom::test
