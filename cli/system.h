#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace voxloom::cli {

// What the command line asks of the system beyond the core, with one implementation per
// platform in cli/linux/ and cli/windows/, so that no other file of it knows the platform.

// The program's arguments as UTF-8, whatever form the system passed them in, held for the run.
class ProgramArguments {
 public:
  ProgramArguments(int argc, char* argv[]);
  int Count() const noexcept { return static_cast<int>(text_.size()); }
  char** Values() noexcept { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

// Makes the console show the program's UTF-8 messages and the progress line's escapes as
// they are. Call once, early.
void PrepareConsole();

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Standard input's offset in its file, or nothing where it has none (a pipe, a terminal).
std::optional<std::int64_t> StandardInputOffset();

// Puts standard input back at offset; false, with errno set, when it cannot be.
bool SeekStandardInput(std::int64_t offset);

// 0 when the path names an existing folder, else the C library's error number of why not
// (ENOENT, ENOTDIR, EACCES).
int FolderError(const std::filesystem::path& folder);

}  // namespace voxloom::cli
