#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/text/detail/digit_quad.h"
#include "core/text/real_number.h"
#include "core/text/text_layout.h"

namespace voxloom::detail {

// Why a field was refused.
enum class FieldError : std::uint8_t {
  kNone,
  kEmptyField,      // a comma with no field before it
  kNotWholeNumber,  // a fraction, an exponent, a lone sign or any other text
  kOutOfRange,      // a whole number outside the signed 32-bit range (wide: above 4294967295)
  kNotRealNumber,   // neither sign, digits, fraction nor exponent (NaN, infinities, hex, text)
  kRealOutOfRange,  // a real number too large for a double
  kRealTooLong,     // a real field longer than any number needs (kMaxRealFieldLength)
};

// The most bytes a real field may take: a double needs 17 significant digits, and this leaves
// room for any padding of zeros a program may write, while a field of endless digits never costs
// more memory than this.
inline constexpr std::size_t kMaxRealFieldLength = 1000;

// What a field is read as: a signed 32-bit whole number; a wide whole number (std::int64_t),
// which 32-bit cells read so that every value they hold reads back, from -2147483648 up to
// 4294967295; or a real number.
template <class Field>
concept ScannedField = std::same_as<Field, std::int32_t> || std::same_as<Field, std::int64_t> ||
                       std::same_as<Field, double>;

// Splits voxel text into fields, fed one buffer at a time so that a field may straddle two
// buffers.
//
// In the window's layout (see TextLayout) a comma separates two fields and so does a line end
// (LF, CR, or CRLF). Spaces and tabs around a field are skipped. Line ends are soft: a run of
// them, or one straight after a comma, separates like a single one. A comma is hard: one that
// follows a separator (or starts the text) closes an empty field, which is refused. In the
// blank-separated layout every run of spaces, tabs and line ends separates like a single line
// end, and a comma is a byte of a field like any other. With comments, a # where a field may
// start or after a field's trailing blanks makes the rest of the line a line end. A
// whole-number field is an optional + or - sign followed by decimal digits; a real field is
// what ParseRealNumber takes.
//
// Scanning starts in the state between fields, so a scan may begin at the start of the text
// or right after any separator of the layout.
template <ScannedField Field>
class BasicFieldScanner {
 public:
  explicit BasicFieldScanner(TextLayout layout = {}) noexcept : layout_(layout) {}

  enum class Stop : std::uint8_t {
    kNeedInput,  // every byte was consumed; feed the next buffer, or call Finish at the end
    kSinkFull,   // the sink asked for no more fields; scanning may resume at the returned position
    kBadField,   // a field was refused: see Error() and ErrorOffset()
  };

  struct Outcome {
    Stop stop;
    const char* next;  // the first byte not consumed
  };

  // Scans [begin, end), whose first byte lies at offset in the text, and hands every complete
  // field to sink(Field value, std::uint64_t fieldOffset), which returns whether it wants
  // another.
  template <class Sink>
  Outcome Scan(const char* begin, const char* end, std::uint64_t offset, Sink&& sink);

  // Completes a field that the end of the text closes. Returns kNeedInput when no field was
  // pending or the sink took it, kSinkFull when the sink took it and wants no more, kBadField
  // when the pending field is refused.
  template <class Sink>
  Stop Finish(Sink&& sink);

  FieldError Error() const noexcept { return error_; }
  // Offset of the refused field's first byte (of the comma, for an empty field).
  std::uint64_t ErrorOffset() const noexcept { return errorOffset_; }

  // A comma or a line-end byte: in the window's layout, a scan may start right after one.
  static bool IsSeparator(char c) noexcept { return c == ',' || c == '\n' || c == '\r'; }
  // A separator of the layout: right after one, a scan in that layout may start.
  static bool IsSeparator(char c, const TextLayout& layout) noexcept {
    return layout.blankSeparated ? IsBlank(c) || c == '\n' || c == '\r' : IsSeparator(c);
  }
  bool Separates(char c) const noexcept { return IsSeparator(c, layout_); }
  // The text scanned so far ends inside a comment, which the next bytes go on.
  bool InComment() const noexcept {
    return phase_ == Phase::kComment || phase_ == Phase::kFieldComment;
  }

 private:
  static constexpr bool kReal = std::is_same_v<Field, double>;
  // What a whole-number field is completed into.
  using Whole = std::conditional_t<std::is_same_v<Field, std::int64_t>, std::int64_t, std::int32_t>;
  // The largest whole number taken; the smallest is -2^31 for both.
  static constexpr std::uint64_t kLargestWhole =
      std::is_same_v<Field, std::int64_t> ? 0xFFFFFFFFu : 0x7FFFFFFFu;
  // kComment lies between fields, kFieldComment after a field that its line end completes.
  enum class Phase : std::uint8_t { kBetween, kSign, kDigits, kTrailing, kComment, kFieldComment };

  // Magnitudes are saturated here, far enough above 2^32 to tell overflow apart.
  static constexpr std::uint64_t kSaturated = std::uint64_t{1} << 33;

  static bool IsDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
  static bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }
  // The bytes a real number is written with; whether they form one is judged at its end.
  static bool IsRealByte(char c) noexcept {
    static constexpr auto kRealBytes = [] {
      std::array<bool, 256> bytes{};
      for (const char b : std::string_view("0123456789.eE+-")) {
        bytes[static_cast<unsigned char>(b)] = true;
      }
      return bytes;
    }();
    return kRealBytes[static_cast<unsigned char>(c)];
  }
  static constexpr FieldError kNotANumber =
      kReal ? FieldError::kNotRealNumber : FieldError::kNotWholeNumber;

  bool Refuse(FieldError error, std::uint64_t offset) noexcept {
    error_ = error;
    errorOffset_ = offset;
    return false;
  }
  // What a byte at offset is between fields: passed over (a blank or a line end), the end of
  // an empty field (a comma, refused), or the start of a field, whose offset is kept.
  enum class Gap : std::uint8_t { kPassedOver, kEmptyField, kFieldStart };
  Gap BetweenFields(char c, std::uint64_t offset) noexcept {
    if (IsBlank(c) || c == '\n' || c == '\r') return Gap::kPassedOver;
    if (c == '#' && layout_.comments) {
      phase_ = Phase::kComment;
      return Gap::kPassedOver;
    }
    if (c == ',' && !layout_.blankSeparated) {
      Refuse(FieldError::kEmptyField, offset);
      return Gap::kEmptyField;
    }
    fieldOffset_ = offset;
    return Gap::kFieldStart;
  }
  // Ends the pending whole number: false when it is out of range, else value holds it.
  bool Complete(Whole& value) noexcept;
  // Ends the pending real field, whose text in the current buffer ends at fieldEnd: false
  // when it is refused, else value_ holds it.
  bool CompleteReal(const char* fieldEnd);
  // Keeps the part of a real field that the buffer ends in, for the next buffer.
  void KeepRealPart(const char* end);

  // What only a real field needs: its text so far, when it began in an earlier buffer.
  struct RealState {
    const char* fieldBegin = nullptr;
    std::string pending;
    bool tooLong = false;
    double value = 0;
  };
  struct NoState {};

  TextLayout layout_;
  Phase phase_ = Phase::kBetween;
  bool negative_ = false;
  std::uint64_t magnitude_ = 0;
  std::uint64_t fieldOffset_ = 0;
  FieldError error_ = FieldError::kNone;
  std::uint64_t errorOffset_ = 0;
  [[no_unique_address]] std::conditional_t<kReal, RealState, NoState> real_;
};

using FieldScanner = BasicFieldScanner<std::int32_t>;
using WideFieldScanner = BasicFieldScanner<std::int64_t>;
using RealFieldScanner = BasicFieldScanner<double>;

template <ScannedField Field>
inline bool BasicFieldScanner<Field>::Complete(Whole& value) noexcept {
  phase_ = Phase::kBetween;
  const std::uint64_t limit = negative_ ? std::uint64_t{1} << 31 : kLargestWhole;
  if (magnitude_ > limit) return Refuse(FieldError::kOutOfRange, fieldOffset_);
  value = static_cast<Whole>(negative_ ? -static_cast<std::int64_t>(magnitude_)
                                              : static_cast<std::int64_t>(magnitude_));
  return true;
}

template <ScannedField Field>
bool BasicFieldScanner<Field>::CompleteReal(const char* fieldEnd) {
  if constexpr (kReal) {
    std::string_view text(real_.fieldBegin, static_cast<std::size_t>(fieldEnd - real_.fieldBegin));
    if (!real_.pending.empty()) {
      KeepRealPart(fieldEnd);
      text = real_.pending;
    }
    // Refused whether or not the field straddles buffers, so that both reads agree.
    const bool tooLong = real_.tooLong || text.size() > kMaxRealFieldLength;
    // Parsed before the kept text, which text may view, is let go.
    const ParsedReal parsed = tooLong ? ParsedReal{} : ParseRealNumber(text);
    real_.pending.clear();
    real_.tooLong = false;
    if (tooLong) return Refuse(FieldError::kRealTooLong, fieldOffset_);
    real_.value = parsed.value;
    switch (parsed.error) {
      case RealNumberError::kNone: return true;
      case RealNumberError::kNotANumber: return Refuse(FieldError::kNotRealNumber, fieldOffset_);
      case RealNumberError::kOutOfRange: return Refuse(FieldError::kRealOutOfRange, fieldOffset_);
    }
  }
  static_cast<void>(fieldEnd);
  return false;
}

template <ScannedField Field>
void BasicFieldScanner<Field>::KeepRealPart(const char* end) {
  if constexpr (kReal) {
    const auto size = static_cast<std::size_t>(end - real_.fieldBegin);
    if (real_.pending.size() + size > kMaxRealFieldLength) {
      real_.tooLong = true;
    } else {
      real_.pending.append(real_.fieldBegin, size);
    }
    real_.fieldBegin = end;
  } else {
    static_cast<void>(end);
  }
}

template <ScannedField Field>
template <class Sink>
typename BasicFieldScanner<Field>::Outcome BasicFieldScanner<Field>::Scan(
    const char* begin, const char* end, std::uint64_t offset, Sink&& sink) {
  const char* p = begin;
  auto at = [&](const char* q) { return offset + static_cast<std::uint64_t>(q - begin); };
  constexpr std::ptrdiff_t kLookahead = 4;
  if constexpr (kReal) {
    if (phase_ == Phase::kDigits) real_.fieldBegin = begin;
  }

  while (p < end) {
    // The common field, one to three digits and its separator, parsed without the state
    // machine; it needs that many bytes ahead so that it never looks past the buffer.
    if (phase_ == Phase::kBetween) {
      while (end - p >= kLookahead) {
        // Four bytes at once: the number of leading digits, then their value, with no branch
        // on the field's length.
        const std::uint32_t quad = LoadQuad(p);
        const std::uint32_t notDigit = NonDigitBytes(quad);
        if (notDigit == 0 || (notDigit & 0x80u) != 0) break;
        const auto length = static_cast<unsigned>(std::countr_zero(notDigit)) / 8;
        const std::uint32_t value = QuadDigitsValue(quad, length);
        if (!Separates(p[length])) break;
        const std::uint64_t fieldOffset = at(p);
        p += length + 1;
        if (!sink(static_cast<Field>(value), fieldOffset)) return {Stop::kSinkFull, p};
      }
      if (p == end) break;
    }

    if (InComment()) {
      while (p < end && *p != '\n' && *p != '\r') ++p;
      if (p == end) break;
      // The line end ends the comment, and the field before it.
      if (phase_ == Phase::kFieldComment) {
        if constexpr (kReal) {
          phase_ = Phase::kBetween;
          if (!sink(real_.value, fieldOffset_)) return {Stop::kSinkFull, p + 1};
        } else {
          Whole value = 0;
          if (!Complete(value)) return {Stop::kBadField, p};
          if (!sink(value, fieldOffset_)) return {Stop::kSinkFull, p + 1};
        }
      }
      phase_ = Phase::kBetween;
      ++p;
      continue;
    }

    const char c = *p;
    if constexpr (kReal) {
      switch (phase_) {
        case Phase::kBetween: {
          const Gap gap = BetweenFields(c, at(p));
          if (gap == Gap::kPassedOver) break;
          if (gap == Gap::kEmptyField) return {Stop::kBadField, p};
          if (!IsRealByte(c)) {
            Refuse(FieldError::kNotRealNumber, fieldOffset_);
            return {Stop::kBadField, p};
          }
          real_.fieldBegin = p;
          phase_ = Phase::kDigits;
          break;
        }
        case Phase::kSign:
        case Phase::kDigits:
          if (IsRealByte(c)) {
            // The rest of the field's bytes in one run; what ends it is judged next.
            while (++p != end && IsRealByte(*p)) {
            }
            continue;
          }
          if (Separates(c)) {
            phase_ = Phase::kBetween;
            if (!CompleteReal(p)) return {Stop::kBadField, p};
            if (!sink(real_.value, fieldOffset_)) return {Stop::kSinkFull, p + 1};
          } else if (IsBlank(c)) {
            if (!CompleteReal(p)) return {Stop::kBadField, p};
            phase_ = Phase::kTrailing;
          } else {
            Refuse(FieldError::kNotRealNumber, fieldOffset_);
            return {Stop::kBadField, p};
          }
          break;
        case Phase::kTrailing:
          if (IsBlank(c)) break;
          if (c == '#' && layout_.comments) {
            phase_ = Phase::kFieldComment;
            break;
          }
          if (!Separates(c)) {
            Refuse(FieldError::kNotRealNumber, fieldOffset_);
            return {Stop::kBadField, p};
          }
          phase_ = Phase::kBetween;
          if (!sink(real_.value, fieldOffset_)) return {Stop::kSinkFull, p + 1};
          break;
        case Phase::kComment:
        case Phase::kFieldComment:
          break;
      }
      ++p;
      continue;
    }

    switch (phase_) {
      case Phase::kBetween: {
        const Gap gap = BetweenFields(c, at(p));
        if (gap == Gap::kPassedOver) break;
        if (gap == Gap::kEmptyField) return {Stop::kBadField, p};
        negative_ = c == '-';
        magnitude_ = static_cast<std::uint64_t>(c - '0');
        if (c == '+' || c == '-') {
          phase_ = Phase::kSign;
        } else if (IsDigit(c)) {
          phase_ = Phase::kDigits;
        } else {
          Refuse(kNotANumber, fieldOffset_);
          return {Stop::kBadField, p};
        }
        break;
      }
      case Phase::kSign:
        if (!IsDigit(c)) {
          Refuse(kNotANumber, fieldOffset_);
          return {Stop::kBadField, p};
        }
        magnitude_ = static_cast<std::uint64_t>(c - '0');
        phase_ = Phase::kDigits;
        break;
      case Phase::kDigits:
      case Phase::kTrailing:
        if (phase_ == Phase::kDigits && IsDigit(c)) {
          magnitude_ = magnitude_ * 10 + static_cast<std::uint64_t>(c - '0');
          if (magnitude_ > kSaturated) magnitude_ = kSaturated;
        } else if (Separates(c)) {
          Whole value = 0;
          if (!Complete(value)) return {Stop::kBadField, p};
          if (!sink(value, fieldOffset_)) return {Stop::kSinkFull, p + 1};
        } else if (IsBlank(c)) {
          phase_ = Phase::kTrailing;
        } else if (phase_ == Phase::kTrailing && c == '#' && layout_.comments) {
          phase_ = Phase::kFieldComment;
        } else {
          Refuse(kNotANumber, fieldOffset_);
          return {Stop::kBadField, p};
        }
        break;
      case Phase::kComment:
      case Phase::kFieldComment:
        break;
    }
    ++p;
  }
  if constexpr (kReal) {
    if (phase_ == Phase::kDigits) KeepRealPart(end);
  }
  return {Stop::kNeedInput, p};
}

template <ScannedField Field>
template <class Sink>
typename BasicFieldScanner<Field>::Stop BasicFieldScanner<Field>::Finish(Sink&& sink) {
  if constexpr (kReal) {
    switch (phase_) {
      case Phase::kBetween:
        return Stop::kNeedInput;
      case Phase::kComment:
        phase_ = Phase::kBetween;
        return Stop::kNeedInput;
      case Phase::kSign:
      case Phase::kDigits:
        phase_ = Phase::kBetween;
        // The field's text is all kept by now: it ended with the last buffer.
        if (!CompleteReal(real_.fieldBegin)) return Stop::kBadField;
        break;
      case Phase::kTrailing:
      case Phase::kFieldComment:
        phase_ = Phase::kBetween;
        break;
    }
    return sink(real_.value, fieldOffset_) ? Stop::kNeedInput : Stop::kSinkFull;
  } else {
    switch (phase_) {
      case Phase::kBetween:
        return Stop::kNeedInput;
      case Phase::kComment:
        phase_ = Phase::kBetween;
        return Stop::kNeedInput;
      case Phase::kSign:
        phase_ = Phase::kBetween;
        Refuse(FieldError::kNotWholeNumber, fieldOffset_);
        return Stop::kBadField;
      case Phase::kDigits:
      case Phase::kTrailing:
      case Phase::kFieldComment:
        break;
    }
    Whole value = 0;
    if (!Complete(value)) return Stop::kBadField;
    return sink(value, fieldOffset_) ? Stop::kNeedInput : Stop::kSinkFull;
  }
}

}  // namespace voxloom::detail
