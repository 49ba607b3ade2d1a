// The installed program, driven only through the keyboard on a real X display, as a person
// would use it: load a text file (through the open dialog, or given on the command line), save
// it as df3, answer the message, quit.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/povray/df3_render.h"
#include "tests/support/child_process.h"
#include "tests/support/example_volume.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using namespace std::chrono_literals;
using test::kExampleDf3;
using test::kExampleText;
using test::ChildProcess;
using test::ProcessResult;
using test::ReadText;
using test::RunProcess;

constexpr auto kWindowWait = 15s;
constexpr auto kPoll = 100ms;

// The same cells without the last one: the load fails at the end of the data.
constexpr char kShortText[] =
    "4,3,2\n0,100,100,0\n50,255,255,50\n0,100,100,0\n0,50,50,0\n25,100,100,25\n0,25,25\n";

class KeyboardJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* deb = std::getenv("VOXLOOM_DEB");
    ASSERT_NE(deb, nullptr) << "VOXLOOM_DEB names the package under test";
    const std::filesystem::path root = scratch_.Path() / "root";
    const ProcessResult unpacked = RunProcess({"dpkg", "-x", deb, root.string()}, 60s);
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.output;
    program_ = root / "usr/bin/voxloom";
    ASSERT_TRUE(std::filesystem::exists(program_));

    StartDisplay();
    ASSERT_FALSE(environment_.empty()) << ReadText(scratch_.Path() / "xvfb.log");
    // Openbox gives each new window the focus, as a desktop would.
    windowManager_ = ChildProcess::Start({"openbox", "--sm-disable"},
                                         scratch_.Path() / "openbox.log", environment_);
    ASSERT_TRUE(windowManager_);
    ASSERT_TRUE(Poll([&] { return Xdotool({"get_num_desktops"}).exitStatus == 0; }))
        << ReadText(scratch_.Path() / "openbox.log");
  }

  // Starts Xvfb on a display it picks itself; it prints the number once it accepts clients.
  void StartDisplay() {
    const std::filesystem::path log = scratch_.Path() / "xvfb.log";
    display_ = ChildProcess::Start(
        {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, log);
    if (!display_) return;
    std::string number;
    Poll([&] {
      std::istringstream lines(ReadText(log));
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
          number = line;
        }
      }
      return !number.empty();
    });
    if (!number.empty()) {
      environment_ = {"DISPLAY=:" + number, "HOME=" + scratch_.Path().string(),
                      "QT_QPA_PLATFORM=xcb"};
    }
  }

  template <class Condition>
  static bool Poll(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWindowWait;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kPoll);
    }
    return true;
  }

  ProcessResult Xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    return RunProcess(arguments, 10s, environment_);
  }

  // The visible windows titled exactly title (xdotool matches names ignoring case).
  std::vector<std::string> WindowsTitled(const std::string& title) const {
    std::vector<std::string> matches;
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).output);
    for (std::string id; ids >> id;) {
      if (Xdotool({"getwindowname", id}).output == title + "\n") matches.push_back(id);
    }
    return matches;
  }

  // The id of the first window titled title to show up; empty when none did.
  std::string WaitForWindow(const std::string& title) const {
    std::string found;
    Poll([&] {
      const std::vector<std::string> windows = WindowsTitled(title);
      if (!windows.empty()) found = windows.front();
      return !found.empty();
    });
    return found;
  }

  bool WaitUntilClosed(const std::string& title) const {
    return Poll([&] { return WindowsTitled(title).empty(); });
  }

  // Gives window the keyboard focus, then sends what a person would press or type there.
  void Press(const std::string& window, const std::string& keys) const {
    EXPECT_EQ(Xdotool({"windowactivate", "--sync", window}).exitStatus, 0);
    EXPECT_EQ(Xdotool({"key", "--delay", "50", keys}).exitStatus, 0);
  }
  void Type(const std::string& window, const std::string& text) const {
    EXPECT_EQ(Xdotool({"windowactivate", "--sync", window}).exitStatus, 0);
    EXPECT_EQ(Xdotool({"type", "--delay", "20", text}).exitStatus, 0);
  }

  // Chooses path in the file dialog that the window opens for keys, titled dialogTitle.
  void ChooseFile(const std::string& keys, const std::string& dialogTitle,
                  const std::filesystem::path& path) {
    Press(mainWindow_, keys);
    const std::string dialog = WaitForWindow(dialogTitle);
    ASSERT_FALSE(dialog.empty()) << "no " << dialogTitle << " dialog after " << keys;
    Type(dialog, path.string());
    Press(dialog, "Return");
    ASSERT_TRUE(WaitUntilClosed(dialogTitle)) << dialogTitle << " dialog did not close";
  }

  // Answers the one message box the program shows, titled with its name.
  void AcknowledgeMessage(const std::string& what) {
    const std::string box = WaitForWindow("voxloom");
    ASSERT_FALSE(box.empty()) << "no message box: " << what;
    Press(box, "Return");
    ASSERT_TRUE(WaitUntilClosed("voxloom"));
  }

  void StartProgram(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command = {program_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    running_ = ChildProcess::Start(command, scratch_.Path() / "voxloom.log", environment_);
    ASSERT_TRUE(running_);
    mainWindow_ = WaitForWindow("Voxloom");
    ASSERT_FALSE(mainWindow_.empty()) << ReadText(scratch_.Path() / "voxloom.log");
  }

  void QuitProgram() {
    Press(mainWindow_, "ctrl+q");
    EXPECT_EQ(running_->WaitForExit(kWindowWait), 0)
        << ReadText(scratch_.Path() / "voxloom.log");
  }

  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = scratch_.Path() / name;
    std::ofstream(path) << text;
    return path;
  }

  void ExpectPovrayAccepts(const std::filesystem::path& df3) const {
    const test::RenderOutcome outcome = test::RenderDf3(df3, scratch_.Path());
    EXPECT_EQ(outcome.povray.exitStatus, 0) << outcome.povray.output;
    EXPECT_EQ(outcome.messages.find("Invalid density file size"), std::string::npos);
    ASSERT_TRUE(outcome.image);
    EXPECT_GT(outcome.image->MeanBrightness(test::kBoxLeft, 0, test::kBoxRight,
                                            test::kRenderHeight),
              20);
  }

  test::TemporaryFolder scratch_;
  std::filesystem::path program_;
  std::vector<std::string> environment_;
  // Declared in start order, so that they are killed in the reverse order.
  std::optional<ChildProcess> display_;
  std::optional<ChildProcess> windowManager_;
  std::optional<ChildProcess> running_;
  std::string mainWindow_;
};

// The df3 saved after a load of the example one value short: its last cell stayed 0.
void ExpectShortExampleSaved(const std::filesystem::path& output) {
  std::vector<unsigned char> expected = kExampleDf3;
  expected.back() = 0;
  const std::string saved = ReadText(output);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.end()), expected);
}

TEST_F(KeyboardJourney, LoadsSavesAndQuits) {
  const std::filesystem::path input = Write("cloud.txt", kExampleText);
  const std::filesystem::path output = scratch_.Path() / "cloud.df3";
  ASSERT_NO_FATAL_FAILURE(StartProgram());

  ASSERT_NO_FATAL_FAILURE(ChooseFile("ctrl+l", "Open", input));
  // A failure message would be modal and keep the save dialog from opening.
  ASSERT_NO_FATAL_FAILURE(ChooseFile("ctrl+s", "Save As", output));
  ASSERT_NO_FATAL_FAILURE(AcknowledgeMessage("File Saved! expected"));
  QuitProgram();

  const std::string saved = ReadText(output);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.end()), kExampleDf3);
  ExpectPovrayAccepts(output);
}

TEST_F(KeyboardJourney, StartsWithTheFileGivenAndSavesIt) {
  const std::filesystem::path input = Write("cloud.txt", kExampleText);
  const std::filesystem::path output = scratch_.Path() / "cloud.df3";
  ASSERT_NO_FATAL_FAILURE(StartProgram({input.string()}));

  // A failure message would be modal and keep the save dialog from opening.
  ASSERT_NO_FATAL_FAILURE(ChooseFile("ctrl+s", "Save As", output));
  ASSERT_NO_FATAL_FAILURE(AcknowledgeMessage("File Saved! expected"));
  QuitProgram();

  const std::string saved = ReadText(output);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.end()), kExampleDf3);
}

TEST_F(KeyboardJourney, StartsWithABrokenFileGivenAndSaysSo) {
  const std::filesystem::path input = Write("short.txt", kShortText);
  const std::filesystem::path output = scratch_.Path() / "short.df3";
  // The window shows first, then the message over it.
  ASSERT_NO_FATAL_FAILURE(StartProgram({input.string()}));
  ASSERT_NO_FATAL_FAILURE(AcknowledgeMessage("the input file error expected"));

  ASSERT_NO_FATAL_FAILURE(ChooseFile("ctrl+s", "Save As", output));
  ASSERT_NO_FATAL_FAILURE(AcknowledgeMessage("File Saved! expected"));
  QuitProgram();

  ExpectShortExampleSaved(output);
}

TEST_F(KeyboardJourney, ReportsABrokenFileThenSavesWhatWasRead) {
  const std::filesystem::path input = Write("short.txt", kShortText);
  const std::filesystem::path output = scratch_.Path() / "short.df3";
  ASSERT_NO_FATAL_FAILURE(StartProgram());

  ASSERT_NO_FATAL_FAILURE(ChooseFile("ctrl+l", "Open", input));
  ASSERT_NO_FATAL_FAILURE(AcknowledgeMessage("the input file error expected"));
  // The failed load disabled "Save df3...": its access key must not open the save dialog.
  Press(mainWindow_, "alt+s");
  std::this_thread::sleep_for(1s);
  if (const std::vector<std::string> dialogs = WindowsTitled("Save As"); !dialogs.empty()) {
    ADD_FAILURE() << "Save df3... is still enabled";
    Press(dialogs.front(), "Escape");
  }

  // The menu item still saves, whatever the last load did.
  ASSERT_NO_FATAL_FAILURE(ChooseFile("ctrl+s", "Save As", output));
  ASSERT_NO_FATAL_FAILURE(AcknowledgeMessage("File Saved! expected"));
  QuitProgram();

  ExpectShortExampleSaved(output);
  ExpectPovrayAccepts(output);
}

}  // namespace
}  // namespace voxloom
