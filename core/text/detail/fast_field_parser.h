#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/detail/cell_codec.h"
#include "core/text/text_layout.h"

namespace voxloom::detail {

// Bytes past the end of a text that ParseCellValues may read (never use).
inline constexpr std::size_t kParsePadding = 8;

// Values past the ones it writes that ParseCellValues may read and write back unchanged.
inline constexpr std::size_t kParseSlack = 8;

// How ParseCellValues finds the separators and digits of 64 bytes at a time: with portable
// 64-bit word arithmetic, or with the processor's AVX2 vector instructions.
enum class ByteClassifier : std::uint8_t { kPortable, kAvx2 };

// The fastest classifier the processor running this supports.
ByteClassifier FastestByteClassifier() noexcept;

// How far ParseCellValues got.
struct ParsedRun {
  std::size_t values = 0;   // cell values written, in text order
  bool whole = false;       // the whole text was parsed and no field was refused
  std::size_t clamped = 0;  // of the values written, those the codec clamped
};

// Parses the fields of [begin, end) into the codec's values at out, exactly as its FieldScanner
// reads them, stopping at the first refused field. The text must start where FieldScanner may
// start (the start of the values, or right after a comma or line end). endsText says the text
// ends at end, which then closes a last field; otherwise end must follow a separator.
//
// The separators of 64 bytes at a time are found first, so that fields of one to four bare
// digits are cut and converted without a branch on their length or a wait on the field before;
// anything else (a sign, blanks, an empty or a long field, text, the last 64 bytes) goes
// through FieldScanner one field at a time. With AVX2, 8-bit cells take a faster block parser
// still, whose blocks follow each other at fixed places and whose values are all worked out
// at once.
//
// The text is read in the given layout; a blank-separated one goes through FieldScanner alone.
// A text that does not end the values and ends inside a comment is not whole: its end may lie
// after a separator inside the comment.
//
// out needs room for (end - begin) / 2 + 1 + kParseSlack values; the kParseSlack past the
// last value written are read and written back as they were, so no other thread may write
// them during the call. kParsePadding bytes after end must be readable. The classifier must
// be one the processor supports; it changes only the speed.
template <class Codec>
ParsedRun ParseCellValues(const char* begin, const char* end, bool endsText,
                          typename Codec::Value* out, ByteClassifier classifier,
                          const TextLayout& layout = {});

}  // namespace voxloom::detail
