/*
 * Answers questions about the terminal, standard input and folders through POSIX calls, and holds
 * a copy of the arguments.
 */
#include "cli/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace voxloom::cli {

ProgramArguments::ProgramArguments(int argc, char* argv[]) : text_(argv, argv + argc) {
  // Pointers are taken once text_ is complete, as growing it could move the strings.
  for (std::string& argument : text_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

// A Linux terminal takes UTF-8 and the escapes as they come.
void PrepareConsole() {}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::optional<std::int64_t> StandardInputOffset() {
  // Moves nothing; a pipe cannot seek, so it has no offset.
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  return offset >= 0 ? std::optional<std::int64_t>(offset) : std::nullopt;
}

bool SeekStandardInput(std::int64_t offset) {
  return lseek(STDIN_FILENO, static_cast<off_t>(offset), SEEK_SET) == offset;
}

int FolderError(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

}  // namespace voxloom::cli
