/*
 * Turns the text of --range into a RangeOption and writes real numbers and ranges back as text.
 * The parser tests the two keywords first, then the shape, the numbers, their order and their
 * distance, and the first test that fails supplies the error.
 */
#include "cli/range_option.h"

#include <array>
#include <charconv>

#include "core/text/real_number.h"

namespace voxloom::cli {

std::optional<RangeOption> ParseRangeOption(std::string_view text, std::string& error) {
  if (text == "auto") return RangeOption{RangeOption::Kind::kAuto, {}};
  if (text == "auto-all") return RangeOption{RangeOption::Kind::kAutoAll, {}};
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    error = "--range wants MIN:MAX, auto or auto-all, not \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  const ParsedReal min = ParseRealNumber(text.substr(0, colon));
  const ParsedReal max = ParseRealNumber(text.substr(colon + 1));
  if (min.error != RealNumberError::kNone || max.error != RealNumberError::kNone) {
    error = "--range " + std::string(text) + ": MIN and MAX must be real numbers";
    return std::nullopt;
  }
  // Negated so that a NaN end, which compares false, would be refused along with equal or reversed
  // ends.
  if (!(min.value < max.value)) {
    error = "--range " + std::string(text) + ": MIN must be below MAX";
    return std::nullopt;
  }
  const ValueRange range{min.value, max.value};
  // Ends that are each finite can still be too far apart: -1e308:1e308 spans 2e308, beyond the
  // largest double.
  if (!range.IsMappable()) {
    error = "--range " + std::string(text) + ": " + std::string(kTooWide);
    return std::nullopt;
  }
  return RangeOption{RangeOption::Kind::kFixed, range};
}

std::string FormatReal(double value) {
  std::array<char, 32> buffer{};
  // The shortest form of a double takes at most 24 characters, so the buffer always suffices and
  // the error code needs no test.
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), written.ptr};
}

std::string FormatRange(const ValueRange& range) {
  return FormatReal(range.min) + ":" + FormatReal(range.max);
}

}  // namespace voxloom::cli
