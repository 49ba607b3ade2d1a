#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "core/parallel_read_settings.h"
#include "core/voxel_text_reader.h"
#include "tests/support/read_cases.h"

namespace voxloom {
namespace {

using test::Cells;
using test::Dims;
using test::ReadCase;

// Reads text as it comes down a pipe, which cannot be read twice nor at given offsets: the
// way standard input arrives from another program.
LoadResult ReadThroughPipe(const std::string& text, VoxelVolume& volume,
                           const ParallelReadSettings& settings) {
  // The reader may stop before the end; the writer must then fail rather than die.
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (pipe(ends) != 0) return {};
  std::thread writer([&text, in = ends[1]] {
    for (std::size_t sent = 0; sent < text.size();) {
      const ssize_t n = write(in, text.data() + sent, text.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    close(in);
  });
  const LoadResult result =
      ReadVoxelText("/proc/self/fd/" + std::to_string(ends[0]), volume, settings);
  close(ends[0]);
  writer.join();
  return result;
}

class PipeReadCase : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PipeReadCase, GivesWhatAReadOfTheFileGives) {
  const ReadCase& c = GetParam();
  VoxelVolume volume;
  const LoadResult result = ReadThroughPipe(c.text, volume, ParallelReadSettings::Split(64, 4));
  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(result.dimensionsRead, c.dimensionsRead);
  EXPECT_EQ(result.Describe(), c.where);
  EXPECT_EQ((Dims{volume.XDim(), volume.YDim(), volume.ZDim()}), c.dims);
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), c.cells);
}

INSTANTIATE_TEST_SUITE_P(Texts, PipeReadCase, ::testing::ValuesIn(test::kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text of several read buffers with one field too long for 32 bits, begun in one buffer and
// refused only at its end in the next, megabytes into the text: it is still quoted and placed.
TEST(PipeRead, AFieldRefusedInTheBufferAfterItsStartIsQuotedAndPlaced) {
  constexpr std::size_t kRows = 300'000;
  std::string text = "10," + std::to_string(kRows) + ",1\r\n";
  for (std::size_t row = 0; row < kRows; ++row) text += "1,2,3,4,5,6,7,8,9,10\r\n";
  ASSERT_GT(text.size(), std::size_t{5} << 20);
  // A line starts at most 22 bytes before the 4 MiB mark, which any power-of-two buffer of
  // up to 4 MiB has as a boundary; the 32 digits reach past it.
  const std::size_t fieldStart = text.rfind('\n', (std::size_t{4} << 20) - 2) + 1;
  text.replace(fieldStart, 1, std::string(32, '9'));
  const std::size_t line = 2 + (fieldStart - text.find('\n') - 1) / 22;

  VoxelVolume volume;
  const LoadResult result = ReadThroughPipe(text, volume, ParallelReadSettings());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.Describe(), "line " + std::to_string(line) + ", column 1: \"" +
                                   std::string(20, '9') +
                                   "...\" is outside the 32-bit integer range");
}

TEST(PipeRead, ALargeTextIsReadWholeOnOneThreadWhenThreadsWereAskedFor) {
  constexpr std::int32_t kX = 200, kY = 200, kZ = 50;
  std::string text = std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kZ);
  Cells expected;
  for (std::int32_t i = 0; i < kX * kY * kZ; ++i) {
    text += i % kX == 0 ? "\n" : ",";
    text += std::to_string(i % 251);
    expected.push_back(static_cast<std::uint8_t>(i % 251));
  }
  VoxelVolume volume;
  const LoadResult result = ReadThroughPipe(text, volume, ParallelReadSettings::Split(4096, 4));
  ASSERT_TRUE(result.ok) << result.Describe();
  const auto data = volume.VoxelData();
  EXPECT_EQ(Cells(data.begin(), data.end()), expected);
}

}  // namespace
}  // namespace voxloom
