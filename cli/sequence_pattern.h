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

 private:
  std::string before_;
  std::string after_;
  std::size_t width_ = 0;
  char pad_ = ' ';
};

}  // namespace voxloom::cli
