#include "core/real_number.h"

#include <fast_float/fast_float.h>

#include <cmath>

namespace voxloom {
namespace {

bool IsDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

// Skips a run of digits and says how many there were.
std::size_t SkipDigits(const char*& p, const char* end) noexcept {
  const char* const start = p;
  while (p != end && IsDigit(*p)) ++p;
  return static_cast<std::size_t>(p - start);
}

// True when [begin, end) is exactly sign, digits, fraction, exponent. fast_float alone would
// also take "nan" and "inf" and stop quietly before a bad exponent, so the form is checked
// here first and fast_float only converts.
bool HasRealForm(const char* p, const char* end) noexcept {
  if (p != end && (*p == '+' || *p == '-')) ++p;
  std::size_t digits = SkipDigits(p, end);
  if (p != end && *p == '.') {
    ++p;
    digits += SkipDigits(p, end);
  }
  if (digits == 0) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (SkipDigits(p, end) == 0) return false;
  }
  return p == end;
}

}  // namespace

ParsedReal ParseRealNumber(std::string_view text) noexcept {
  const char* begin = text.data();
  const char* const end = begin + text.size();
  if (!HasRealForm(begin, end)) return {0, RealNumberError::kNotANumber};
  // from_chars takes no leading plus.
  if (*begin == '+') ++begin;
  double value = 0;
  const fast_float::from_chars_result parsed = fast_float::from_chars(begin, end, value);
  if (parsed.ec != std::errc() || parsed.ptr != end) return {0, RealNumberError::kNotANumber};
  if (!std::isfinite(value)) return {0, RealNumberError::kOutOfRange};
  return {value, RealNumberError::kNone};
}

}  // namespace voxloom
