/*
 * Turns a byte offset into what an error message can show. LocateOffset counts line ends from the
 * start of the file, and FieldExcerpt reads a few bytes at the offset. Each seeks first, so
 * neither depends on where the other left the stream.
 */
#include "core/detail/text_position.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/detail/field_scanner.h"

namespace voxloom {
namespace {

constexpr std::size_t kBomSize = 3;

bool StartsWithBom(std::FILE* file) {
  std::array<unsigned char, kBomSize> head{};
  return std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fread(head.data(), 1, head.size(), file) == head.size() && head[0] == 0xEF &&
         head[1] == 0xBB && head[2] == 0xBF;
}

}  // namespace

TextPlace LocateOffset(std::FILE* file, std::uint64_t offset) {
  const bool bom = StartsWithBom(file);
  TextPlace place;
  if (std::fseek(file, 0, SEEK_SET) != 0) return place;

  std::uint64_t lineStart = bom ? kBomSize : 0;
  std::uint64_t position = 0;
  bool afterCr = false;
  // On the heap: a message may be built on a worker thread with a small stack.
  std::vector<char> buffer(64 * 1024);
  while (position < offset) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got == 0) break;
    for (std::size_t i = 0; i < got && position < offset; ++i, ++position) {
      const char c = buffer[i];
      // The LF of a CRLF belongs to the line end its CR began.
      if (c == '\r' || (c == '\n' && !afterCr)) ++place.line;
      if (c == '\r' || c == '\n') lineStart = position + 1;
      afterCr = c == '\r';
    }
  }
  // After a byte-order mark, offset 5 on the first line gives column 3; offset 1, inside the mark,
  // is below lineStart, and min keeps the subtraction from wrapping.
  place.column = static_cast<std::size_t>(position - std::min(lineStart, position)) + 1;
  return place;
}

std::string FieldExcerpt(std::FILE* file, std::uint64_t offset) {
  constexpr std::size_t kShown = 20;
  // The extra byte tells whether the field goes on: 20 bytes and then a comma are shown whole, a
  // 21st field byte brings the dots.
  std::array<char, kShown + 1> buffer{};
  std::size_t got = 0;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    got = std::fread(buffer.data(), 1, buffer.size(), file);
  }
  std::string text;
  bool ended = got < buffer.size();
  for (std::size_t i = 0; i < got; ++i) {
    const char c = buffer[i];
    if (FieldScanner::IsSeparator(c)) {
      ended = true;
      break;
    }
    if (i == kShown) break;
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(c == '\t' ? ' ' : byte >= 0x20 && byte < 0x7F ? c : '?');
  }
  if (!ended) return text + "...";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace voxloom
