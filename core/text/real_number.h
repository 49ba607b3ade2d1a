#pragma once

#include <cstdint>
#include <string_view>

namespace voxloom {

// Why a text is not taken as a real number.
enum class RealNumberError : std::uint8_t {
  kNone,
  kNotANumber,  // anything but sign, digits, fraction and exponent: "nan", "inf", "0x1p3", "1e"
  kOutOfRange,  // a number too large for a double, such as 1e999
};

struct ParsedReal {
  double value = 0;
  RealNumberError error = RealNumberError::kNone;
};

// Reads text, all of it, as a real number: an optional + or - sign, decimal digits with an
// optional fraction (".5" and "5." both count), and an optional exponent ("e" or "E", an
// optional sign, digits). Nothing else is accepted: no blanks, no NaN, no infinities, no hex.
// A number too small for a double becomes 0 (or -0); one too large is refused.
ParsedReal ParseRealNumber(std::string_view text) noexcept;

}  // namespace voxloom
