#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace voxloom::cli {

// A file name that numbers a sequence, such as "frame%04d.df3": literal text around exactly one
// printf-style integer conversion (%d, %i or %u, with an optional 0 flag and a width of at
// most kMaxSequenceWidth), with %% for a literal percent sign. The pattern is interpreted
// here and never handed to printf.
class SequencePattern {
 public:
  static constexpr std::size_t kMaxSequenceWidth = 32;

  // The pattern text holds, or nothing when it holds no conversion, more than one, or one of
  // another kind; then why says what is wrong.
  static std::optional<SequencePattern> Parse(std::string_view text, std::string& why);

  // True when text holds a % at all, and so is meant as a pattern.
  static bool LooksLikePattern(std::string_view text) noexcept;

  // The name of the number-th file.
  std::string Format(std::size_t number) const;
  // The number whose name is exactly `name`, or nothing when no number's name is.
  std::optional<std::size_t> NumberOf(std::string_view name) const;

  // The text around the number, and how the number is written: at least Width() characters,
  // led by zeros or by spaces.
  const std::string& Before() const noexcept { return before_; }
  const std::string& After() const noexcept { return after_; }
  std::size_t Width() const noexcept { return width_; }
  bool ZeroPadded() const noexcept { return pad_ == '0'; }

 private:
  std::string before_;
  std::string after_;
  std::size_t width_ = 0;
  char pad_ = ' ';
};

}  // namespace voxloom::cli
