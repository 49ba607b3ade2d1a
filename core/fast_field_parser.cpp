#include "core/fast_field_parser.h"

#include <bit>
#include <cstring>

#include "core/field_scanner.h"

namespace voxloom {
namespace {

// Eight text bytes with the first in the lowest byte, whatever the machine's byte order.
std::uint64_t LoadWord(const char* p) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The number written by the first length digit values (0..9) in the bytes of x, most
// significant first; length is 1..7. The digits are moved to the top so that the low bytes
// become leading zeros, then combined in pairs, fours and eights.
std::uint32_t DigitsValue(std::uint64_t x, unsigned length) noexcept {
  x <<= 64 - 8 * length;
  x = ((x & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
  x = ((x & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return static_cast<std::uint32_t>(((x & 0x0000FFFF0000FFFF) * 42949672960001) >> 32);
}

}  // namespace

ParsedRun ParseCellValues(const char* begin, const char* end, bool endsText, std::uint8_t* out) {
  std::uint8_t* const first = out;
  auto written = [&] { return static_cast<std::size_t>(out - first); };
  const char* p = begin;
  while (p < end) {
    const char c = *p;
    // Line ends between fields separate like one.
    if (c == '\n' || c == '\r') {
      ++p;
      continue;
    }
    const bool negative = c == '-';
    const char* const digits = p + (negative || c == '+');
    const std::uint64_t values = LoadWord(digits) ^ 0x3030303030303030;
    // A byte's top bit is set unless it held a digit.
    const std::uint64_t nonDigits =
        (((values & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | values) & 0x8080808080808080;
    const auto length = static_cast<unsigned>(std::countr_zero(nonDigits)) / 8;
    if (length - 1 < 7 && digits + length < end && FieldScanner::IsSeparator(digits[length])) {
      const std::uint32_t value = DigitsValue(values, length);
      *out++ = negative ? 0 : value > 255 ? 255 : static_cast<std::uint8_t>(value);
      p = digits + length + 1;
      continue;
    }

    FieldScanner scanner;
    auto sink = [&](std::int32_t value, std::uint64_t) {
      *out++ = ClampToCell(value);
      return false;
    };
    const FieldScanner::Outcome outcome = scanner.Scan(p, end, 0, sink);
    switch (outcome.stop) {
      case FieldScanner::Stop::kSinkFull:
        p = outcome.next;
        break;
      case FieldScanner::Stop::kBadField:
        return {written(), false};
      case FieldScanner::Stop::kNeedInput:
        return {written(), !endsText || scanner.Finish(sink) != FieldScanner::Stop::kBadField};
    }
  }
  return {written(), true};
}

}  // namespace voxloom
