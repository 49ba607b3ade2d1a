#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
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
  struct Refusal {
    const char* command;
    const char* message;
  };
  for (const Refusal& refusal :
       {Refusal{"$CLI convert cloud.txt -o -", "refusing to write df3 data to a terminal"},
        Refusal{"$CLI convert --to raw cloud.txt -o -", "refusing to write raw data to a terminal"},
        Refusal{"$CLI preview cloud.txt -o -", "refusing to write a PNG picture to a terminal"}}) {
    const TemporaryFolder folder;
    folder.Write("cloud.txt", "2,1,1\n4,5\n");
    const CliRun run = RunInFolder(OnATerminal(refusal.command), folder.Path());
    EXPECT_EQ(run.exitStatus, std::optional<int>(2)) << refusal.command;
    EXPECT_NE(run.standardOutput.find(std::string("voxloom-cli: ") + refusal.message),
              std::string::npos)
        << run.standardOutput;
  }
}

// Voxel text is for reading: a terminal shows it.
TEST(CliOnATerminal, TextIsShownOnATerminal) {
  const TemporaryFolder folder;
  folder.Write("cloud.txt", "2,1,1\n4,5\n");
  const CliRun run = RunInFolder(OnATerminal("$CLI convert --to text cloud.txt -o -"), folder.Path());
  EXPECT_EQ(run.exitStatus, std::optional<int>(0));
  EXPECT_EQ(run.standardOutput, "2,1,1\r\n4,5\r\n");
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

// --range auto-all goes over the inputs twice, and its line says which pass it counts.
TEST(CliProgress, NamesThePassesOfABatchRange) {
  const TemporaryFolder folder;
  folder.Write("f0.txt", "2,1,1\n0,10\n");
  folder.Write("f1.txt", "2,1,1\n-10,5\n");
  const CliRun run = RunInFolder(
      "$CLI convert --progress --range auto-all f0.txt f1.txt -o 'frame%d.df3'", folder.Path());
  EXPECT_EQ(run.exitStatus, std::optional<int>(0));
  ASSERT_EQ(run.stderrLines.size(), 4u);
  EXPECT_TRUE(std::regex_search(
      run.stderrLines[0], std::regex("\r\x1b\\[Kpass 1 of 2: measuring, 2/2 files, [^\r]* left$")))
      << run.stderrLines[0];
  EXPECT_EQ(run.stderrLines[1], "voxloom-cli: range -10:10 over 2 inputs");
  EXPECT_TRUE(std::regex_search(
      run.stderrLines[2], std::regex("\r\x1b\\[Kpass 2 of 2: converting, 2/2 files, [^\r]* left$")))
      << run.stderrLines[2];
  EXPECT_EQ(run.stderrLines[3], "voxloom-cli: 2 inputs: 2 converted, 0 failed, 0 skipped");
}

// A signal that comes while a df3 is being written ends the program only once the write is
// done: no temporary file is left, and the df3 is whole. The signal is sent as soon as the
// writer's temporary file shows in the folder.
TEST(CliSignalled, WhileWritingLeavesAWholeFileAndNoTemporary) {
  const TemporaryFolder folder;
  constexpr int kX = 1024, kY = 1024, kZ = 16;
  std::string text = std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kZ);
  text.reserve(text.size() + 2 * kX * kY * kZ);
  for (int i = 0; i < kX * kY * kZ; ++i) text += i % kX == 0 ? "\n7" : ",7";
  folder.Write("big.txt", text);

  const CliRun run = RunInFolder(
      "$CLI convert -j 1 big.txt & pid=$!; "
      "until compgen -G '.big.df3.*.tmp' > /dev/null || ! kill -0 $pid 2> /dev/null; do :; done; "
      "kill -TERM $pid 2> /dev/null; wait $pid",
      folder.Path());
  const auto files = FilesIn(folder.Path());
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(files.count("big.df3"), 1u);
  const std::string& df3 = files.at("big.df3");
  EXPECT_EQ(df3.size(), 6u + kX * kY * kZ);
  EXPECT_EQ(df3.find_first_not_of('\x07', 6), std::string::npos);
  EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 128 + SIGTERM);
}

// The bash completion offers the subcommands first, then each one's own options, file names
// for -o and the inputs, and the subcommands again after help.
TEST(CliCompletion, OffersSubcommandsOptionsAndFiles) {
  const std::filesystem::path library = "/usr/share/bash-completion/bash_completion";
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "needs bash-completion, for " << library;
  const TemporaryFolder folder;
  folder.Write("cloud.txt", "1,1,1\n0\n");
  const CliRun run = RunInFolder(
      "source " + library.string() + " && source " VOXLOOM_COMPLETION " && "
      "complete_words() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); "
      "COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}; "
      "_voxloom_cli; echo \"${COMPREPLY[*]}\"; }; "
      "complete_words voxloom-cli ''; complete_words voxloom-cli check --; "
      "complete_words voxloom-cli convert --n; complete_words voxloom-cli convert -o cl; "
      "complete_words voxloom-cli help c; complete_words voxloom-cli check --separator w; "
      "complete_words voxloom-cli convert --a; complete_words voxloom-cli inspect --axes x; "
      "complete_words voxloom-cli convert --to ''; complete_words voxloom-cli convert --range a; "
      "complete_words voxloom-cli preview --range a",
      folder.Path());
  EXPECT_EQ(run.standardOutput,
            "convert check inspect preview scene help --help --version\n"
            "--jobs --quiet --progress --separator --help --depth --range --raw --skip --axes --stack "
            "--channel --grid --bbox --component --z-up\n"
            "--natural-sort --no-clobber\ncloud.txt\nconvert check\nwhitespace\n--axes\n"
            "xyz xzy\ndf3 text raw\nauto auto-all\nauto\n");
}

}  // namespace
}  // namespace voxloom::test
