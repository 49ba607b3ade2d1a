#include "core/text/real_number.h"

#include <fast_float/fast_float.h>

#include <cmath>

namespace voxloom {
namespace {

bool IsDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace

ParsedReal ParseRealNumber(std::string_view text) noexcept {
  const char* begin = text.data();
  const char* const end = begin + text.size();
  // from_chars takes no leading plus, and one sign is all a number has.
  const char* first = begin;
  if (first != end && *first == '+') {
    begin = ++first;
  } else if (first != end && *first == '-') {
    ++first;
  }
  // After the sign a digit or a point must come: fast_float alone would also take "nan" and
  // "inf"; and it stops before anything else it cannot take, which the end check refuses.
  if (first == end || !(IsDigit(*first) || *first == '.')) {
    return {0, RealNumberError::kNotANumber};
  }
  double value = 0;
  const fast_float::from_chars_result parsed = fast_float::from_chars(begin, end, value);
  if (parsed.ec != std::errc() || parsed.ptr != end) return {0, RealNumberError::kNotANumber};
  if (!std::isfinite(value)) return {0, RealNumberError::kOutOfRange};
  return {value, RealNumberError::kNone};
}

}  // namespace voxloom
