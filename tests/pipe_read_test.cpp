#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/text/read_settings.h"
#include "core/text/voxel_text_reader.h"
#include "tests/support/pipe_feed.h"
#include "tests/support/read_cases.h"
#include "tests/support/read_outcome.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// Grids beyond this are refused, so that mistyped sizes cost nothing.
constexpr std::size_t kCellLimit = std::size_t{1} << 26;

// Reads text as it comes down a pipe, which cannot be read twice nor at given offsets: the
// way standard input arrives from another program.
test::ReadOutcome ReadThroughPipe(const std::string& text, const ParallelReadSettings& settings) {
  const test::PipeFeed pipe(text);
  return test::ReadWith(pipe.Path(), settings, kCellLimit);
}

// What differs between reading text through a pipe, with threads asked for, and reading it
// from a file on one thread: empty when nothing does.
std::string PipeDifference(const std::string& text) {
  const test::TemporaryFolder folder;
  return test::OutcomeDifference(
      ReadThroughPipe(text, ParallelReadSettings::Split(64, 4)),
      test::ReadWith(folder.Write("text.txt", text), ParallelReadSettings::OneThread(),
                     kCellLimit));
}

TEST(PipeRead, GivesWhatAReadOfTheFileGivesOnTheEdgeCases) {
  for (const test::ReadCase& c : test::kReadCases) EXPECT_EQ(PipeDifference(c.text), "") << c.name;
}

// A refused last field that began in the buffer before the last one and ends with the text is
// still held when the end of the text is met: quoted and placed as from a file.
TEST(PipeRead, ALastFieldEndingWithTheTextAcrossBuffersIsQuotedAndPlaced) {
  ParallelReadSettings settings = ParallelReadSettings::OneThread();
  settings.readBufferSize = 17;
  EXPECT_EQ(ReadThroughPipe("\r\r\r\r\r\r\n47\n4721836836486", settings).result.Describe(),
            "line 8, column 1: \"4721836836486\" is outside the 32-bit integer range");
}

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

  EXPECT_EQ(ReadThroughPipe(text, ParallelReadSettings()).result.Describe(),
            "line " + std::to_string(line) + ", column 1: \"" + std::string(20, '9') +
                "...\" is outside the 32-bit integer range");
  EXPECT_EQ(PipeDifference(text), "");
}

// A pipe has no size and no offsets to hand to threads: it is read whole on one.
TEST(PipeRead, ALargeTextIsReadWholeWhenThreadsWereAskedFor) {
  constexpr int kX = 200, kY = 200, kZ = 50;
  std::string text = std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kZ);
  for (int i = 0; i < kX * kY * kZ; ++i) {
    text += i % kX == 0 ? "\n" : ",";
    text += std::to_string(i % 251);
  }
  const test::ReadOutcome outcome = ReadThroughPipe(text, ParallelReadSettings::Split(4096, 4));
  EXPECT_TRUE(outcome.result.ok()) << outcome.result.Describe();
  EXPECT_EQ(PipeDifference(text), "");
}

}  // namespace
}  // namespace voxloom
