// Runs voxloom-cli in-process on argument lists taken from the input (words separated by NUL
// bytes), in a folder of its own holding a few texts and df3 files, names that are not UTF-8
// among them: every option word, range text, output pattern and file name goes through the
// argument parser, the subcommands and their reports. A run must end with an exit status of
// 0, 1 or 2, never by a signal or an escaped exception. Words naming anything outside the
// folder are not run, so that no input can write elsewhere.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/program.h"
#include "core/process/file_size_signal.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/example_volume.h"

namespace {

constexpr std::size_t kMaxWords = 16;

// The files every run starts from.
std::vector<std::pair<std::string, std::string>> StageFiles() {
  const auto& df3 = voxloom::test::kExampleDf3;
  const std::string example(df3.begin(), df3.end());
  return {
      {"a.txt", voxloom::test::kExampleText},
      {"r.txt", "3,2,1\n-1.5,0,0.25\n1.5e0,.5,3.\n"},
      {"bad\xff.txt", "2,1,1\n4,5\n"},
      {"x.txt", "1,1,1\nx\n"},
      {"e.df3", example},
      {"w.df3", std::string("\0\2\0\1\0\1\x12\x34\xff\xff", 10)},
      {"bad\xfe.df3", example},
  };
}

// Puts the stage back to the files every run starts from: anything a run made is removed.
void ResetStage(const std::filesystem::path& stage) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(stage, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  for (const auto& [name, bytes] : StageFiles()) {
    std::ofstream(stage / name, std::ios::binary) << bytes;
  }
  std::filesystem::create_directory(stage / "d", ignored);
}

// True when no word can name a place outside the folder: no slash but the one of "d/", and
// no "..".
bool StaysInside(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word.find("..") != std::string::npos) return false;
    if (word.find('/') != std::string::npos && word != "d/") return false;
  }
  return true;
}

// For the length of one run: the stage as the working folder (the fuzzer's own folders are
// named relative to the one it was started in), standard input empty, standard output
// dropped.
class RunSurroundings {
 public:
  explicit RunSurroundings(const std::filesystem::path& folder) : home_(open(".", O_RDONLY)) {
    if (home_ < 0 || chdir(folder.c_str()) != 0) std::abort();
    for (int fd = 0; fd < 2; ++fd) {
      saved_[fd] = dup(fd);
      const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      dup2(null, fd);
      close(null);
    }
  }
  ~RunSurroundings() {
    std::fflush(stdout);
    for (int fd = 0; fd < 2; ++fd) {
      dup2(saved_[fd], fd);
      close(saved_[fd]);
    }
    if (fchdir(home_) != 0) std::abort();
    close(home_);
  }

 private:
  int home_;
  int saved_[2]{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The runs take place in the scratch folder, which holds nothing else.
  static const std::filesystem::path& stage =
      (ResetStage(voxloom::fuzz::ScratchFolder()), voxloom::fuzz::ScratchFolder());
  static const bool once = (voxloom::IgnoreFileSizeSignal(), true);
  static_cast<void>(once);

  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      words.back().push_back(static_cast<char>(data[i]));
    } else if (words.size() == kMaxWords) {
      return 0;
    } else {
      words.emplace_back();
    }
  }
  if (!StaysInside(words)) return 0;
  std::vector<char*> argv = {const_cast<char*>("voxloom-cli")};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int status = 0;
  {
    const RunSurroundings surroundings(stage);
    status = voxloom::cli::RunProgram(static_cast<int>(argv.size() - 1), argv.data());
  }
  if (status < 0 || status > 2) {
    std::fprintf(stderr, "fuzz check failed: exit status %d\n", status);
    std::abort();
  }
  ResetStage(stage);
  return 0;
}
