#include "cli/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace voxloom::cli {
namespace {

std::string Utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string bytes(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

// The C runtime's argv is in the ANSI code page, which cannot hold every name: the wide
// command line can.
ProgramArguments::ProgramArguments(int argc, char* argv[]) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    text_.assign(argv, argv + argc);
  } else {
    for (int i = 0; i < count; ++i) text_.push_back(Utf8(wide[i]));
    LocalFree(wide);
  }
  for (std::string& argument : text_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

void PrepareConsole() {
  // Bytes go out as they are written: a df3 on standard output must not gain a CR before each
  // LF byte, and messages end their lines as on every other system.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  // The progress line redraws itself with the terminal's escapes.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    SetConsoleMode(error, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::optional<std::int64_t> StandardInputOffset() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  LARGE_INTEGER offset{};
  if (GetFileType(input) != FILE_TYPE_DISK || !SetFilePointerEx(input, {}, &offset, FILE_CURRENT)) {
    return std::nullopt;
  }
  return offset.QuadPart;
}

bool SeekStandardInput(std::int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (SetFilePointerEx(GetStdHandle(STD_INPUT_HANDLE), to, nullptr, FILE_BEGIN)) return true;
  errno = EIO;
  return false;
}

int FolderError(const std::filesystem::path& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

}  // namespace voxloom::cli
