/*
 * Keeps one in-memory input file and one scratch folder for the whole process, each made on first
 * use. WriteInput fills the same descriptor that InputPath names, so a target writes first and
 * opens the path afterwards. A failed creation of the file shows up as false from WriteInput.
 */
#include "fuzz/fuzz_input.h"

#include <sys/mman.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace voxloom::fuzz {
namespace {

int InputFile() {
  static const int file = memfd_create("voxloom-fuzz-input", MFD_CLOEXEC);
  return file;
}

}  // namespace

const std::filesystem::path& InputPath() {
  // Each open of this path starts reading at offset 0, whatever was read before.
  static const std::filesystem::path path = "/proc/self/fd/" + std::to_string(InputFile());
  return path;
}

const std::filesystem::path& ScratchFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::error_code error;
      const bool inMemory = std::filesystem::is_directory("/dev/shm", error);
      std::string name = ((inMemory ? std::filesystem::path("/dev/shm")
                                    : std::filesystem::temp_directory_path()) /
                          "voxloom-fuzz-XXXXXX")
                             .string();
      // mkdtemp overwrites the X's in place, so path is set only afterwards.
      if (mkdtemp(name.data()) == nullptr) std::abort();
      path = name;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

void RestartInterruptedReads() {
  for (const int signal : {SIGALRM, SIGUSR1, SIGUSR2}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0) continue;
    // With no handler installed there is nothing to restart after.
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
    action.sa_flags |= SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
  const int file = InputFile();
  // Emptying first drops the tail of a longer input: 4 bytes after 10 leave a length of 4.
  if (file < 0 || ftruncate(file, 0) != 0) return false;
  for (std::size_t done = 0; done < size;) {
    // A short write resumes where it stopped: 3 of 10 bytes done leaves 7 for offset 3.
    const ssize_t n = pwrite(file, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace voxloom::fuzz
