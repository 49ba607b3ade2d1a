#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voxloom::cli {

// How many bytes the UTF-8 character at the start of text takes, 1 to 4; 0 when text is empty
// or starts with bytes that are not one (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate, a code point above U+10FFFF).
std::size_t Utf8CharacterLength(std::string_view text) noexcept;

// A name the user gave (a file, a word of the command line) as a message shows it: as it
// stands when it is printable text, else quoted for a POSIX shell as
// `ls --quoting-style=shell-escape` quotes it, 'bad'$'\377''.df3', so that no byte of it can
// reach the terminal as a control or forge a line. An empty name is shown as ''. Not printable are the control characters
// (C0, DEL and C1) and bytes that are not UTF-8, whatever the locale.
std::string ShownName(std::string_view name);

// The name quoted in every case, in the same style, for a name inside a sentence: 'cloud.txt'.
std::string QuotedName(std::string_view name);

}  // namespace voxloom::cli
