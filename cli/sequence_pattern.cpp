/*
 * Splits a printf-style file name into literal text around one number, then maps numbers to names
 * and back. Parse fills in the prefix, suffix, width and pad character, which Format and NumberOf
 * only read. NumberOf formats its result again and compares, so it accepts exactly the names
 * Format gives.
 */
#include "cli/sequence_pattern.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace voxloom::cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool SequencePattern::LooksLikePattern(std::string_view text) noexcept {
  return text.find('%') != std::string_view::npos;
}

std::optional<SequencePattern> SequencePattern::Parse(std::string_view text, std::string& why) {
  SequencePattern pattern;
  bool converted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string& literal = converted ? pattern.after_ : pattern.before_;
    if (text[i] != '%') {
      literal.push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      literal.push_back('%');
      ++i;
      continue;
    }
    if (converted) {
      why = "more than one % conversion";
      return std::nullopt;
    }
    std::size_t j = i + 1;
    // Zeros count as the flag only before the first other digit: %04d pads with zeros to width 4,
    // %10d with spaces to width 10.
    for (; j < text.size() && text[j] == '0'; ++j) pattern.pad_ = '0';
    for (; j < text.size() && IsDigit(text[j]); ++j) {
      // Saturated just above the limit, so that no width can overflow.
      if (pattern.width_ <= kMaxSequenceWidth) {
        // With a limit of 32, %999d stops growing at 99, which the check below refuses.
        pattern.width_ = pattern.width_ * 10 + static_cast<std::size_t>(text[j] - '0');
      }
    }
    if (j == text.size()) {
      why = "a % ends the name; write %% for a percent sign";
      return std::nullopt;
    }
    if (text[j] != 'd' && text[j] != 'i' && text[j] != 'u') {
      why = std::string(text.substr(i, j + 1 - i)) +
            " is not an integer conversion; use %d, %i or %u, with an optional 0 flag and "
            "width, such as %04d";
      return std::nullopt;
    }
    if (pattern.width_ > kMaxSequenceWidth) {
      why = "a width above " + std::to_string(kMaxSequenceWidth);
      return std::nullopt;
    }
    converted = true;
    i = j;
  }
  if (!converted) {
    why = "no integer conversion such as %04d";
    return std::nullopt;
  }
  return pattern;
}

std::string SequencePattern::Format(std::size_t number) const {
  const std::string digits = std::to_string(number);
  // The width is a minimum: under %04d, 7 becomes 0007 and 12345 stays whole.
  const std::size_t fill = width_ > digits.size() ? width_ - digits.size() : 0;
  std::string name = before_;
  name.append(fill, pad_);
  return name.append(digits).append(after_);
}

std::optional<std::size_t> SequencePattern::NumberOf(std::string_view name) const {
  // The size test keeps prefix and suffix from overlapping in a short name and leaves at least one
  // character for the number.
  if (name.size() <= before_.size() + after_.size() || !name.starts_with(before_) ||
      !name.ends_with(after_)) {
    return std::nullopt;
  }
  std::string_view middle =
      name.substr(before_.size(), name.size() - before_.size() - after_.size());
  middle.remove_prefix(std::min(middle.find_first_not_of(pad_), middle.size()));
  // Stripping the padding from 0000 leaves nothing, though it names number 0.
  if (middle.empty() && pad_ == '0') middle = "0";
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(middle.data(), middle.data() + middle.size(), number);
  // A number too large for size_t ends here, as does text after the digits.
  if (error != std::errc() || end != middle.data() + middle.size()) return std::nullopt;
  // Only the name Format gives: no extra leading zeros, no sign.
  if (Format(number) != name) return std::nullopt;
  return number;
}

}  // namespace voxloom::cli
