// A small program that saves one volume the way the executables do, so that a test can run a
// save as another user (setpriv), under a file-size limit (prlimit) or kill it part-way.
//
//   voxloom_save_probe save PATH X Y Z [GX GY GZ]
//     Sizes X, Y, Z over a grid of GX x GY x GZ (by default the sizes themselves; a grid that
//     cannot be made keeps the one-cell start-up grid, as a failed load does), cell i holding
//     the byte (37 i + 11) mod 256. Prints "ok", or the kind of failure and its reason, and
//     exits 0 or 1.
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
#include <set>
#include <string>

#include "core/df3_writer.h"
#include "core/file_size_signal.h"
#include "core/voxel_volume.h"

namespace {

const char* FailureName(voxloom::SaveFailure failure) {
  using voxloom::SaveFailure;
  switch (failure) {
    case SaveFailure::kNone: return "kNone";
    case SaveFailure::kSizeOutOfRange: return "kSizeOutOfRange";
    case SaveFailure::kGridMismatch: return "kGridMismatch";
    case SaveFailure::kFolderMissing: return "kFolderMissing";
    case SaveFailure::kPermissionDenied: return "kPermissionDenied";
    case SaveFailure::kDiskFull: return "kDiskFull";
    case SaveFailure::kReadOnly: return "kReadOnly";
    case SaveFailure::kLinkLoop: return "kLinkLoop";
    case SaveFailure::kNotWritable: return "kNotWritable";
  }
  return "?";
}

int Save(int argc, char** argv) {
  const auto size = [&](int i) { return static_cast<std::int32_t>(std::atol(argv[i])); };
  voxloom::VoxelVolume volume;
  volume.SetDims(size(3), size(4), size(5));
  const bool ownGrid = argc >= 9;
  if (volume.Resize(size(ownGrid ? 6 : 3), size(ownGrid ? 7 : 4), size(ownGrid ? 8 : 5))) {
    std::uint8_t value = 11;
    for (std::uint8_t& cell : volume.MutableVoxelData()) {
      cell = value;
      value = static_cast<std::uint8_t>(value + 37);
    }
  }
  const voxloom::SaveResult result = voxloom::WriteDf3(argv[2], volume);
  if (result.ok) {
    std::printf("ok\n");
    return 0;
  }
  std::printf("%s %s\n", FailureName(result.failure), result.reason.c_str());
  return 1;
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
  if (command == "save" && (argc == 6 || argc == 9)) return Save(argc, argv);
  if (command == "snoop" && argc == 4) return Snoop(argv);
  std::fprintf(stderr, "usage: voxloom_save_probe save PATH X Y Z [GX GY GZ] | snoop FOLDER MS\n");
  return 2;
}
