#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/test_files.h"

namespace voxloom::test {
namespace {

// Runs command with standard input, output and error on a pseudo-terminal made by script(1);
// what the terminal showed lands in tty.log.
std::string OnATerminal(const std::string& command) {
  return "script -qec '" + command + "' /dev/null > tty.log; status=$?; cat tty.log; exit $status";
}

TEST(CliOnATerminal, DataIsNeverWrittenToATerminal) {
  const TemporaryFolder folder;
  folder.Write("cloud.txt", "2,1,1\n4,5\n");
  const CliRun run = RunInFolder(OnATerminal("$CLI convert cloud.txt -o -"), folder.Path());
  EXPECT_EQ(run.exitStatus, std::optional<int>(2));
  EXPECT_NE(run.standardOutput.find("voxloom-cli: refusing to write df3 data to a terminal"),
            std::string::npos)
      << run.standardOutput;
}

// A conversion of a text that arrives over about a second and a half, on a terminal.
CliRun SlowConversionOnATerminal(const std::string& options) {
  const TemporaryFolder folder;
  return RunInFolder(OnATerminal("{ printf \"2,1,1\\n\"; sleep 1.6; printf \"4,5\"; } | "
                                 "$CLI convert " + options + " - -o slow.df3"),
                     folder.Path());
}

// The line shows once the work has gone on for about a second, updates in place, and is left
// at its final count when the run ends.
TEST(CliOnATerminal, ProgressLineOnALongRun) {
  const CliRun run = SlowConversionOnATerminal("");
  EXPECT_EQ(run.exitStatus, std::optional<int>(0));
  EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\r\x1b\\[K0/1 files")))
      << run.standardOutput;
  EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\r\x1b\\[K1/1 files[^\r]*\r?\n$")))
      << run.standardOutput;
}

TEST(CliOnATerminal, QuietHasNoProgressLine) {
  const CliRun run = SlowConversionOnATerminal("-q");
  EXPECT_EQ(run.exitStatus, std::optional<int>(0));
  EXPECT_EQ(run.standardOutput, "");
}

// --progress shows the line at once, whatever standard error is.
TEST(CliProgress, ForcedIntoAFile) {
  const TemporaryFolder folder;
  folder.Write("cloud.txt", "2,1,1\n4,5\n");
  const CliRun run = RunInFolder("$CLI convert --progress cloud.txt", folder.Path());
  EXPECT_EQ(run.exitStatus, std::optional<int>(0));
  ASSERT_FALSE(run.stderrLines.empty());
  EXPECT_TRUE(std::regex_search(run.stderrLines.back(),
                                std::regex("\r\x1b\\[K1/1 files, [0-9.]+ [kMG]?B/s, 0:00 left$")))
      << run.stderrLines.back();
}

}  // namespace
}  // namespace voxloom::test
