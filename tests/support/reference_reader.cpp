#include "tests/support/reference_reader.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <tuple>

namespace voxloom::test {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kLongestReal = 1000;
constexpr std::size_t kExcerptShown = 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
// What ends a field in the layout: a comma or a line end, or a blank or a line end.
bool IsSeparator(char c, const TextLayout& layout) {
  return IsLineEnd(c) || (layout.blankSeparated ? IsBlank(c) : c == ',');
}

// One step through the text: a field, a comma with no field before it, or the end.
struct Token {
  enum Kind { kField, kEmptyField, kEnd } kind = kEnd;
  std::size_t begin = 0;  // the field's first byte, or the comma
  std::string_view field;  // up to its separator, a comment or the end, trailing blanks included
};

class Text {
 public:
  Text(std::string_view text, const TextLayout& layout, bool markSkipped)
      : text_(text),
        layout_(layout),
        start_(markSkipped && text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0),
        next_(start_) {}

  // Between fields, blanks, line ends and comments (a # to the end of its line) are passed
  // over; in the comma layout a comma there closes an empty field.
  Token Next() {
    while (next_ < text_.size()) {
      const char c = text_[next_];
      if (IsBlank(c) || IsLineEnd(c)) {
        ++next_;
      } else if (c == '#' && layout_.comments) {
        next_ = CommentEnd(next_);
      } else {
        break;
      }
    }
    Token token;
    token.begin = next_;
    if (next_ == text_.size()) return token;
    if (text_[next_] == ',' && !layout_.blankSeparated) {
      token.kind = Token::kEmptyField;
      return token;
    }
    // A field runs to its separator; with comments, in the comma layout, also to a # after a
    // blank (in the blank layout that blank has ended it already).
    std::size_t end = next_;
    while (end < text_.size() && !IsSeparator(text_[end], layout_) &&
           !(layout_.comments && text_[end] == '#' && IsBlank(text_[end - 1]))) {
      ++end;
    }
    token.kind = Token::kField;
    token.field = text_.substr(next_, end - next_);
    // The separator is taken with the field, and so is a comment with its line end.
    if (end < text_.size() && text_[end] == '#') end = CommentEnd(end);
    next_ = std::min(end + 1, text_.size());
    return token;
  }

  // Line and column of the byte at offset: lines end at LF, CR or CRLF, and a byte-order mark
  // takes no column.
  std::pair<std::size_t, std::size_t> Place(std::size_t offset) const {
    std::size_t line = 1;
    std::size_t lineStart = start_;
    for (std::size_t i = 0; i < offset; ++i) {
      const char c = text_[i];
      if (c == '\r' || (c == '\n' && (i == 0 || text_[i - 1] != '\r'))) ++line;
      if (IsLineEnd(c)) lineStart = i + 1;
    }
    return {line, offset - lineStart + 1};
  }

  // The field at offset as a message quotes it: up to the layout's separator, at most 20
  // bytes, tabs as spaces, other unprintable bytes as '?', "..." when longer, trailing spaces
  // dropped.
  std::string Excerpt(std::size_t offset) const {
    std::size_t end = offset;
    while (end < text_.size() && !IsSeparator(text_[end], layout_)) ++end;
    const std::string_view field = text_.substr(offset, end - offset);
    std::string shown;
    for (const char c : field.substr(0, kExcerptShown)) {
      const auto byte = static_cast<unsigned char>(c);
      shown.push_back(c == '\t' ? ' ' : byte >= 0x20 && byte < 0x7F ? c : '?');
    }
    if (field.size() > kExcerptShown) return shown + "...";
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }

  std::size_t Size() const { return text_.size(); }
  // Where the next field may start.
  std::size_t Position() const { return next_; }
  // The last step reached the end inside a comment that no line end closed.
  bool EndsInComment() const { return endsInComment_; }

 private:
  std::string_view text_;
  TextLayout layout_;
  std::size_t start_;
  std::size_t next_;
  bool endsInComment_ = false;

  // The line end of the comment at offset, or the end of the text.
  std::size_t CommentEnd(std::size_t offset) {
    while (offset < text_.size() && !IsLineEnd(text_[offset])) ++offset;
    endsInComment_ = offset == text_.size();
    return offset;
  }
};

std::string_view WithoutTrailingBlanks(std::string_view field) {
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
  return field;
}

// Why a field is refused, or its value.
struct Judged {
  std::string problem;  // the words after the quoted field, empty when taken
  double value = 0;
};

Judged JudgeWhole(std::string_view field, double largest = 2147483647.0) {
  static const std::regex kWhole("[+-]?[0-9]+");
  const std::string text(WithoutTrailingBlanks(field));
  if (!std::regex_match(text, kWhole)) return {"is not a whole number"};
  const bool negative = text[0] == '-';
  double magnitude = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') magnitude = std::min(magnitude * 10 + (c - '0'), 1e12);
  }
  const double value = negative ? -magnitude : magnitude;
  if (value < -2147483648.0 || value > largest) return {"is outside the 32-bit integer range"};
  return {"", value};
}

Judged JudgeReal(std::string_view field) {
  static const std::regex kReal("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
  constexpr std::string_view kRealBytes = "0123456789.eE+-";
  // The number is what comes before the first blank; only blanks may follow it.
  const std::size_t blank = std::min(field.find_first_of(" \t"), field.size());
  const std::string number(field.substr(0, blank));
  const std::string_view after = field.substr(blank);
  if (number.find_first_not_of(kRealBytes) != std::string::npos) return {"is not a real number"};
  if (number.size() > kLongestReal) {
    return {"is longer than the " + std::to_string(kLongestReal) +
            " bytes a real number may take"};
  }
  if (!std::regex_match(number, kReal)) return {"is not a real number"};
  // In the C locale, whose point is the text's, whatever the program set.
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", nullptr);
  const double value = strtod_l(number.c_str(), nullptr, kC);
  if (std::isinf(value)) return {"is too large for a real number"};
  if (!WithoutTrailingBlanks(after).empty()) return {"is not a real number"};
  return {"", value};
}

bool IsRealNumber(std::string_view text) {
  static const std::regex kReal("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string number(text);
  return std::regex_match(number, kReal) && std::isfinite(strtod_l(number.c_str(), nullptr, kC));
}

// What a field refused as not a number looks like, from the first 64 bytes at its start (the
// most a read looks at): numbers separated by blanks where one must stand, or, where a whole
// number must stand, a real number (or the start of one too long to see whole).
FieldLook LookOf(std::string_view text, std::size_t offset, bool whole,
                 const TextLayout& layout) {
  constexpr std::size_t kLooked = 64;
  const std::string_view window = text.substr(offset, kLooked);
  const std::size_t end = window.find_first_of(layout.blankSeparated ? " \t\r\n" : ",\r\n");
  const bool complete = offset + kLooked >= text.size() || end != std::string_view::npos;
  const std::string_view field = window.substr(0, end);
  const std::size_t blank = field.find_first_of(" \t");
  const std::string_view first = field.substr(0, blank);
  if (blank != std::string_view::npos) {
    const std::size_t next = field.find_first_not_of(" \t", blank);
    const bool numberFollows =
        next != std::string_view::npos && std::string_view("0123456789.+-").find(field[next]) !=
                                              std::string_view::npos;
    return numberFollows && IsRealNumber(first) ? FieldLook::kBlankSeparated : FieldLook::kOther;
  }
  if (!whole) return FieldLook::kOther;
  const bool real = complete ? IsRealNumber(first)
                             : first.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
  return real ? FieldLook::kRealNumber : FieldLook::kOther;
}

}  // namespace

std::uint64_t ReferenceRead::WholeClamped(CellDepth depth) const {
  return static_cast<std::uint64_t>(std::count_if(values.begin(), values.end(), [&](double v) {
    return v < 0 || v > MaxCellValue(depth);
  }));
}

std::string ReferenceRead::Describe() const {
  if (line == 0) return reason;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

std::uint32_t ReferenceRead::WholeCell(std::size_t i, CellDepth depth) const {
  return static_cast<std::uint32_t>(std::clamp(values[i], 0.0, static_cast<double>(MaxCellValue(depth))));
}

ReferenceRead ReadReference(std::string_view source, ReferenceValues kind, std::size_t cellLimit,
                            const TextLayout& layout) {
  Text text(source, layout, true);
  ReferenceRead read;
  const auto fail = [&](LoadFailure failure, std::string reason, std::optional<std::size_t> at) {
    read.failure = failure;
    read.reason = std::move(reason);
    if (at) std::tie(read.line, read.column) = text.Place(*at);
    return read;
  };
  // The next field, judged, with its offset; nothing when the read ends there, refused or
  // short of fields.
  bool sizesBeingRead = true;
  struct Taken {
    double value;
    std::size_t offset;
  };
  const auto take = [&](bool whole, const std::string& shortfall) -> std::optional<Taken> {
    const Token token = text.Next();
    if (token.kind == Token::kEnd) {
      fail(LoadFailure::kEndsEarly, shortfall, text.Size());
      return std::nullopt;
    }
    if (token.kind == Token::kEmptyField) {
      read.failedFieldOffset = token.begin;
      fail(LoadFailure::kBadField, "an empty field before this comma", token.begin);
      return std::nullopt;
    }
    const Judged judged = !whole ? JudgeReal(token.field)
                          : sizesBeingRead || kind != ReferenceValues::kWideWhole
                              ? JudgeWhole(token.field)
                              : JudgeWhole(token.field, 4294967295.0);
    if (!judged.problem.empty()) {
      read.failedFieldOffset = token.begin;
      if (judged.problem == "is not a whole number" || judged.problem == "is not a real number") {
        read.look = LookOf(source, token.begin, whole, layout);
        // Sizes are always whole numbers, so a real one says nothing of the values.
        if (read.look == FieldLook::kRealNumber && sizesBeingRead) read.look = FieldLook::kOther;
      }
      fail(LoadFailure::kBadField, '"' + text.Excerpt(token.begin) + "\" " + judged.problem,
           token.begin);
      return std::nullopt;
    }
    return Taken{judged.value, token.begin};
  };

  std::array<std::size_t, 3> sizeOffsets{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<Taken> size =
        take(true, "the file ends after " + std::to_string(i) + " of 3 sizes");
    if (!size) return read;
    read.sizes[i] = static_cast<std::int32_t>(size->value);
    sizeOffsets[i] = size->offset;
  }
  read.dimensionsRead = true;
  sizesBeingRead = false;
  read.valuesOffset = text.Position();
  for (std::size_t i = 0; i < 3; ++i) {
    if (read.sizes[i] <= 0) {
      read.failedFieldOffset = sizeOffsets[i];
      return fail(LoadFailure::kBadSize,
                  "the size " + std::to_string(read.sizes[i]) + " is not positive",
                  sizeOffsets[i]);
    }
  }
  // In whole numbers of up to 2^93, which three 31-bit sizes never exceed.
  const long double cells = static_cast<long double>(read.sizes[0]) * read.sizes[1] * read.sizes[2];
  if (cells > static_cast<long double>(cellLimit)) {
    return fail(LoadFailure::kNoMemory,
                "a grid of " + std::to_string(read.sizes[0]) + " x " +
                    std::to_string(read.sizes[1]) + " x " + std::to_string(read.sizes[2]) +
                    " cells cannot be held in memory",
                std::nullopt);
  }
  read.cells = static_cast<std::size_t>(cells);
  while (read.values.size() < read.cells) {
    const std::optional<Taken> value =
        take(kind != ReferenceValues::kReal, "the file ends after " +
                                                  std::to_string(read.values.size()) + " of " +
                                                  std::to_string(read.cells) + " values");
    if (!value) return read;
    read.values.push_back(value->value);
  }
  read.ok = true;
  return read;
}

ReferenceFields ReadReferenceFields(std::string_view source, ReferenceValues kind,
                                    const TextLayout& layout) {
  Text text(source, layout, false);
  ReferenceFields fields;
  for (;;) {
    const Token token = text.Next();
    if (token.kind == Token::kEnd) {
      fields.whole = true;
      fields.endsInComment = text.EndsInComment();
      return fields;
    }
    if (token.kind == Token::kEmptyField) return fields;
    const Judged judged = kind == ReferenceValues::kReal       ? JudgeReal(token.field)
                          : kind == ReferenceValues::kWideWhole ? JudgeWhole(token.field, 4294967295.0)
                                                                : JudgeWhole(token.field);
    if (!judged.problem.empty()) return fields;
    fields.values.push_back(judged.value);
  }
}

std::uint32_t ReferenceMap(double value, const ValueRange& range, CellDepth depth, bool& clamped) {
  const double top = MaxCellValue(depth);
  if (value < range.min) {
    clamped = true;
    return 0;
  }
  if (value > range.max) {
    clamped = true;
    return MaxCellValue(depth);
  }
  if (range.max == range.min) return 0;
  // In doubles with an unbounded exponent, as the README says: both terms of the quotient
  // scaled by the power of two that brings the range near 1, which changes no rounding, so
  // that (v - min) * top cannot overflow (v - min is at most the range, itself finite).
  int exponent = 0;
  std::frexp(range.max - range.min, &exponent);
  const double offset = std::ldexp(value - range.min, -exponent);
  const double width = std::ldexp(range.max - range.min, -exponent);
  const double cell = std::floor(offset * top / width + 0.5);
  return static_cast<std::uint32_t>(std::min(cell, top));
}

}  // namespace voxloom::test
