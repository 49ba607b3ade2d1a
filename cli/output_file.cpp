#include "cli/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/output_naming.h"

namespace voxloom::cli {

namespace {

// Runs write on the stream and flushes it; the reason it failed, or empty.
std::string WriteAndFlush(std::FILE* stream, const std::function<std::string(std::FILE*)>& write) {
  errno = 0;
  std::string reason = write(stream);
  if (reason.empty() && (std::ferror(stream) || std::fflush(stream) != 0)) {
    reason = std::strerror(errno != 0 ? errno : EIO);
  }
  return reason;
}

}  // namespace

std::string WriteOutputFile(const std::string& output,
                            const std::function<std::string(std::FILE*)>& write) {
  if (output == kStandardStream) {
    const std::string reason = WriteAndFlush(stdout, write);
    return reason.empty() ? "" : "cannot write standard output: " + reason;
  }
  std::FILE* file = std::fopen(output.c_str(), "wb");
  if (file == nullptr) return "cannot create " + output + ": " + std::strerror(errno);
  // Only a regular file is ours to remove: a device or a FIFO named as the output stays.
  struct stat status {};
  const bool regular = ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  std::string reason = WriteAndFlush(file, write);
  // A full disk often shows only when the last buffer goes out at close.
  errno = 0;
  if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
  if (reason.empty()) return "";
  if (regular) std::remove(output.c_str());
  return "cannot write " + output + ": " + reason;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace voxloom::cli
