// A small program that saves one volume the way the executables do, so that a test can run a
// save as another user (setpriv), under a file-size limit (prlimit) or kill it part-way.
//
//   voxloom_save_probe save [--keep] [--term-after MS] PATH X Y Z [GX GY GZ]
//     Sizes X, Y, Z over a grid of GX x GY x GZ (by default the sizes themselves; a grid that
//     cannot be made keeps the one-cell start-up grid, as a failed load does), cell i holding
//     the byte (37 i + 11) mod 256. Prints "ok", or the kind of failure and its reason, and
//     exits 0 or 1. --keep keeps a file already at PATH (ExistingFile::kKeep); --term-after
//     sends the probe SIGTERM that many milliseconds after the save began; --streamed saves
//     behind a load that fills the cells a z layer at a time, as convert saves behind its read
//     (no grid of other sizes then).
//   voxloom_save_probe snoop FOLDER MILLISECONDS
//     For that long, tries to open and read every file that appears in FOLDER and prints
//     "read NAME" for each one it could read.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/df3/df3_writer.h"
#include "core/process/file_size_signal.h"
#include "core/volume/volume.h"
#include "core/volume/voxel_volume.h"

namespace {

const char* FailureName(voxloom::SaveFailure failure) {
  using voxloom::SaveFailure;
  switch (failure) {
    case SaveFailure::kNone: return "kNone";
    case SaveFailure::kNotSaved: return "kNotSaved";
    case SaveFailure::kSizeOutOfRange: return "kSizeOutOfRange";
    case SaveFailure::kGridMismatch: return "kGridMismatch";
    case SaveFailure::kFolderMissing: return "kFolderMissing";
    case SaveFailure::kPermissionDenied: return "kPermissionDenied";
    case SaveFailure::kDiskFull: return "kDiskFull";
    case SaveFailure::kReadOnly: return "kReadOnly";
    case SaveFailure::kLinkLoop: return "kLinkLoop";
    case SaveFailure::kExists: return "kExists";
    case SaveFailure::kNotWritable: return "kNotWritable";
  }
  return "?";
}

// Sends the process SIGTERM after milliseconds, from a timer, as a user's kill would come.
void TerminateAfter(long milliseconds) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGTERM;
  timer_t timer{};
  itimerspec when{};
  when.it_value.tv_sec = milliseconds / 1000;
  when.it_value.tv_nsec = milliseconds % 1000 * 1000000;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 ||
      timer_settime(timer, 0, &when, nullptr) != 0) {
    std::perror("timer");
    std::exit(2);
  }
}

// argv[2] onwards: the options, then PATH X Y Z [GX GY GZ].
// Prints the outcome of a save, as the exit status says it too.
int Report(const voxloom::SaveResult& result) {
  if (result.ok()) {
    std::printf("ok\n");
    return 0;
  }
  std::printf("%s %s\n", FailureName(result.failure), result.reason.c_str());
  return 1;
}

// Saves the same cells as Save behind a load that fills them a z layer at a time; the timer of
// --term-after starts once they are filled, when the save behind a slow start would begin.
voxloom::SaveResult SaveStreamed(const char* path, std::int32_t x, std::int32_t y, std::int32_t z,
                                 voxloom::ExistingFile existing, long termAfter) {
  voxloom::Volume volume;
  const auto load = [&](const voxloom::FinalCells& cellsFinal) {
    if (!volume.Resize(x, y, z)) return false;
    if (cellsFinal) cellsFinal(0);
    const std::span<std::uint8_t> cells = volume.MutableCells<std::uint8_t>();
    const std::size_t layer = static_cast<std::size_t>(x) * static_cast<std::size_t>(y);
    std::uint8_t value = 11;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i] = value;
      value = static_cast<std::uint8_t>(value + 37);
      if (cellsFinal && (i + 1) % layer == 0) cellsFinal(i + 1);
    }
    if (termAfter >= 0) TerminateAfter(termAfter);
    return true;
  };
  const std::optional<voxloom::SaveResult> saved =
      voxloom::WriteDf3BehindLoad(path, volume, {}, existing, load);
  return saved ? *saved : voxloom::WriteDf3(path, volume, existing);
}

int Save(int argc, char** argv) {
  auto existing = voxloom::ExistingFile::kReplace;
  bool streamed = false;
  long termAfter = -1;
  int first = 2;
  for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
    if (std::string_view(argv[first]) == "--keep") existing = voxloom::ExistingFile::kKeep;
    if (std::string_view(argv[first]) == "--streamed") streamed = true;
    if (std::string_view(argv[first]) == "--term-after" && first + 1 < argc) {
      termAfter = std::atol(argv[++first]);
    }
  }
  argv += first - 2;
  argc -= first - 2;
  if (argc != 6 && argc != 9) return 2;
  const auto size = [&](int i) { return static_cast<std::int32_t>(std::atol(argv[i])); };
  const bool ownGrid = argc >= 9;
  if (streamed && !ownGrid) {
    return Report(SaveStreamed(argv[2], size(3), size(4), size(5), existing, termAfter));
  }
  voxloom::VoxelVolume volume;
  volume.SetDims(size(3), size(4), size(5));
  if (volume.Resize(size(ownGrid ? 6 : 3), size(ownGrid ? 7 : 4), size(ownGrid ? 8 : 5))) {
    std::uint8_t value = 11;
    for (std::uint8_t& cell : volume.MutableVoxelData()) {
      cell = value;
      value = static_cast<std::uint8_t>(value + 37);
    }
  }
  if (termAfter >= 0) TerminateAfter(termAfter);
  return Report(voxloom::WriteDf3(argv[2], volume, existing));
}

int Snoop(char** argv) {
  const std::string folder = argv[2];
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[3]));
  std::set<std::string> read;
  while (std::chrono::steady_clock::now() < end) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) continue;
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || read.count(name) != 0) continue;
      const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) continue;
      char byte = 0;
      if (pread(fd, &byte, 1, 0) >= 0) {
        read.insert(name);
        std::printf("read %s\n", name.c_str());
        std::fflush(stdout);
      }
      close(fd);
    }
    closedir(listing);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  voxloom::IgnoreFileSizeSignal();
  // New files get known permission bits, whatever umask the test runner has.
  umask(022);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "save") {
    // 2: the arguments do not fit, as below.
    if (const int status = Save(argc, argv); status != 2) return status;
  }
  if (command == "snoop" && argc == 4) return Snoop(argv);
  std::fprintf(stderr,
               "usage: voxloom_save_probe save [--keep] [--streamed] [--term-after MS] PATH X Y Z "
               "[GX GY GZ]"
               " | snoop FOLDER MS\n");
  return 2;
}
