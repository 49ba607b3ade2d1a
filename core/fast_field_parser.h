#pragma once

#include <cstddef>
#include <cstdint>

namespace voxloom {

// Bytes past the end of a text that ParseCellValues may read (never use).
inline constexpr std::size_t kParsePadding = 8;

// A field's value as a cell holds it: below 0 becomes 0, above 255 becomes 255.
constexpr std::uint8_t ClampToCell(std::int32_t value) noexcept {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// How far ParseCellValues got.
struct ParsedRun {
  std::size_t values = 0;  // cell values written, in text order
  bool whole = false;      // the whole text was parsed and no field was refused
};

// Parses the fields of [begin, end) into clamped cell values at out, exactly as FieldScanner
// reads them, stopping at the first refused field. The text must start where FieldScanner may
// start (the start of the values, or right after a comma or line end). endsText says the text
// ends at end, which then closes a last field; otherwise end must follow a separator.
//
// A field of one to seven digits with an optional sign, followed by its separator, is parsed
// eight bytes at a time without a branch on its length; anything else (blanks, an empty or a
// long field, text) goes through FieldScanner for that one field. out needs room for
// (end - begin) / 2 + 1 values, and kParsePadding bytes after end must be readable.
ParsedRun ParseCellValues(const char* begin, const char* end, bool endsText, std::uint8_t* out);

}  // namespace voxloom
