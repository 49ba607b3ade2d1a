/*
 * Turns a byte offset into a line and column, and cuts a short quotable excerpt from a field.
 * LocateOffset rereads the file from its start and feeds each buffer to a TextPlaceCounter, whose
 * state carries over between pieces, so they must come in order and without gaps. FieldExcerpt
 * works only on text already in memory.
 */
#include "core/text/detail/text_position.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/text/detail/field_scanner.h"

namespace voxloom::detail {
namespace {

constexpr std::size_t kBomSize = 3;

bool StartsWithBom(std::FILE* file) {
  std::array<unsigned char, kBomSize> head{};
  return std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fread(head.data(), 1, head.size(), file) == head.size() && head[0] == 0xEF &&
         head[1] == 0xBB && head[2] == 0xBF;
}

}  // namespace

void TextPlaceCounter::Advance(std::string_view piece) noexcept {
  for (const char c : piece) {
    // The LF of a CRLF belongs to the line end its CR began.
    if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
    if (c == '\r' || c == '\n') lineStart_ = position_ + 1;
    afterCr_ = c == '\r';
    ++position_;
  }
}

TextPlace TextPlaceCounter::Place() const noexcept {
  // Inside a byte-order mark lineStart_ is still ahead of position_; the min keeps the unsigned
  // difference from wrapping and gives column 1.
  return {line_, static_cast<std::size_t>(position_ - std::min(lineStart_, position_)) + 1};
}

TextPlace LocateOffset(std::FILE* file, std::uint64_t offset) {
  TextPlaceCounter counter(StartsWithBom(file) ? kBomSize : 0);
  // The byte-order mark check moved the file position, and the mark's bytes count towards offset
  // too.
  if (std::fseek(file, 0, SEEK_SET) != 0) return counter.Place();

  // On the heap: a message may be built on a worker thread with a small stack. Never
  // zero-filled, since fread overwrites what is looked at.
  constexpr std::size_t kBufferSize = 64 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  while (counter.Position() < offset) {
    const std::size_t got = std::fread(buffer.get(), 1, kBufferSize, file);
    if (got == 0) break;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(got, offset - counter.Position()));
    counter.Advance({buffer.get(), wanted});
  }
  return counter.Place();
}

std::string FieldExcerpt(std::string_view text, bool textEnds, const TextLayout& layout) {
  // The 21st byte is never shown: it only tells whether a 20-byte field ends there or needs the
  // dots.
  constexpr std::size_t kShown = kFieldExcerptBytes - 1;
  text = text.substr(0, kFieldExcerptBytes);
  std::string excerpt;
  bool ended = textEnds && text.size() < kFieldExcerptBytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (FieldScanner::IsSeparator(c, layout)) {
      ended = true;
      break;
    }
    if (i == kShown) break;
    const auto byte = static_cast<unsigned char>(c);
    excerpt.push_back(c == '\t' ? ' ' : byte >= 0x20 && byte < 0x7F ? c : '?');
  }
  if (!ended) return excerpt + "...";
  while (!excerpt.empty() && excerpt.back() == ' ') excerpt.pop_back();
  return excerpt;
}

}  // namespace voxloom::detail
