#include "cli/shown_name.h"

#include <algorithm>
#include <array>
#include <utility>

namespace voxloom::cli {
namespace {

// How many bytes at the start of text a quoted name writes as escapes: a control character's
// or a byte that is not UTF-8; 0 when text starts with a printable character.
std::size_t UnprintableBytes(std::string_view text) noexcept {
  const std::size_t length = Utf8CharacterLength(text);
  if (length == 0) return 1;
  const auto first = static_cast<unsigned char>(text[0]);
  if (length == 1) return first < 0x20 || first == 0x7F ? 1 : 0;
  // U+0080..U+009F, among them the CSI that some terminals take as ESC [.
  return first == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0 ? 2 : 0;
}

bool IsPrintable(std::string_view name) noexcept {
  for (std::size_t i = 0; i < name.size(); i += Utf8CharacterLength(name.substr(i))) {
    if (UnprintableBytes(name.substr(i)) > 0) return false;
  }
  return true;
}

// A byte as bash's $'...' writes it: a letter escape where there is one, else three octal digits.
void AppendEscape(std::string& text, unsigned char byte) {
  static constexpr std::array<std::pair<char, char>, 7> kLetters{
      {{'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}}};
  text.push_back('\\');
  const auto letter = std::find_if(kLetters.begin(), kLetters.end(), [byte](const auto& pair) {
    return static_cast<unsigned char>(pair.first) == byte;
  });
  if (letter != kLetters.end()) {
    text.push_back(letter->second);
    return;
  }
  for (const int shift : {6, 3, 0}) text.push_back(static_cast<char>('0' + (byte >> shift & 7)));
}

// The whole name in single quotes, where every byte stands for itself; unprintable bytes go
// into $'...' parts between them, and a single quote in between as \'.
std::string ShellQuoted(std::string_view name) {
  std::string text = "'";
  bool escaping = false;
  for (std::size_t i = 0; i < name.size();) {
    if (const std::size_t bytes = UnprintableBytes(name.substr(i)); bytes > 0) {
      if (!escaping) text += "'$'";
      escaping = true;
      for (const char byte : name.substr(i, bytes)) {
        AppendEscape(text, static_cast<unsigned char>(byte));
      }
      i += bytes;
      continue;
    }
    const std::size_t length = Utf8CharacterLength(name.substr(i));
    if (name[i] == '\'') {
      text += "'\\''";
    } else {
      if (escaping) text += "''";
      text.append(name.substr(i, length));
    }
    escaping = false;
    i += length;
  }
  return text + "'";
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string ShownName(std::string_view name) {
  // An empty name would leave nothing to see between the colons of a message.
  return !name.empty() && IsPrintable(name) ? std::string(name) : ShellQuoted(name);
}

std::string QuotedName(std::string_view name) { return ShellQuoted(name); }

}  // namespace voxloom::cli
