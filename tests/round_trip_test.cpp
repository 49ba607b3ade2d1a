/*
 * Builds the text and the expected df3 bytes side by side from seeded random numbers, so that the
 * reader and the writer are checked together against a result neither of them produced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// Random small volumes, with values well outside 0..255, written as text in the customary
// layout, read back and saved: the df3 holds the header and the clamped values.
TEST(RoundTrip, TextToDf3KeepsEveryCellClamped) {
  const test::TemporaryFolder folder;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // The standard fixes the output of mt19937 for a seed, and plain remainders are used on it, so
    // a seed named in a failure gives the same volume again.
    std::mt19937 random(seed);
    const int x = 1 + static_cast<int>(random() % 9);
    const int y = 1 + static_cast<int>(random() % 7);
    const int z = 1 + static_cast<int>(random() % 5);
    std::string text =
        std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "\n";
    // The header is three 16-bit sizes, high byte first: a width of 9 is 0, 9.
    std::vector<std::uint8_t> expected = {
        static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x & 0xFF),
        static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(y & 0xFF),
        static_cast<std::uint8_t>(z >> 8), static_cast<std::uint8_t>(z & 0xFF)};
    for (int i = 0; i < x * y * z; ++i) {
      // Gives -400 to 799, so both ends of the clamp are met.
      const int value = static_cast<int>(random() % 1200) - 400;
      text += std::to_string(value) + ((i + 1) % x == 0 ? "\n" : ",");
      expected.push_back(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
    }

    VoxelVolume volume;
    const LoadResult result = ReadVoxelText(folder.Write("in.txt", text), volume);
    ASSERT_TRUE(result.ok()) << "seed " << seed << ": " << result.Describe();
    ASSERT_TRUE(WriteDf3(folder.Path() / "out.df3", volume).ok()) << "seed " << seed;
    ASSERT_EQ(test::ReadBytes(folder.Path() / "out.df3"), expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace voxloom
