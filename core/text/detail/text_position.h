#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/text/text_layout.h"

namespace voxloom::detail {

// A place in a text file as a person counts it: 1-based line, and 1-based column in bytes.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Counts lines and columns over a text handed to it in order, one piece at a time, for a text
// that cannot be read again from its start. Lines end at LF, CR or CRLF, also when a CRLF is
// split between two pieces.
class TextPlaceCounter {
 public:
  // lineStart is the offset where the first line's first column lies: 3 after a UTF-8
  // byte-order mark, which takes no column.
  explicit TextPlaceCounter(std::uint64_t lineStart = 0) noexcept : lineStart_(lineStart) {}

  // Counts the next bytes of the text.
  void Advance(std::string_view piece) noexcept;
  // Offset of the next byte to count.
  std::uint64_t Position() const noexcept { return position_; }
  // The place of the next byte to count.
  TextPlace Place() const noexcept;

 private:
  std::uint64_t position_ = 0;
  std::uint64_t lineStart_;
  std::size_t line_ = 1;
  bool afterCr_ = false;
};

// The place of the byte at offset (or of the end of the file) in file. Lines end at LF, CR or
// CRLF; a UTF-8 byte-order mark at the start takes no column. Reads the file from its start
// and leaves the file position undefined. A read error gives the place reached so far.
TextPlace LocateOffset(std::FILE* file, std::uint64_t offset);

// The bytes FieldExcerpt looks at, from the field's first byte on.
inline constexpr std::size_t kFieldExcerptBytes = 21;

// The field at the start of text, up to the next separator of the layout, without trailing
// blanks, shortened with "..." when long and with unprintable bytes shown as '?', ready to be
// quoted in a message. Only the first kFieldExcerptBytes bytes are looked at; textEnds tells
// that the text ends after them.
std::string FieldExcerpt(std::string_view text, bool textEnds, const TextLayout& layout);

}  // namespace voxloom::detail
