#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace voxloom {

// Names cross the program as UTF-8 text; the system's own form of a path (bytes on Linux, UTF-16
// on Windows) is made only here, so that a name like "Wolke über Berg.txt" survives both ways.

// The path that UTF-8 text names.
inline std::filesystem::path PathOfUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A path as UTF-8 text, as messages show it.
inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The same with / between the names on every system, as a POV-Ray scene names its files (a
// backslash would start an escape in its strings).
inline std::string GenericUtf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace voxloom
