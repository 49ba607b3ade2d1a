#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/value_range.h"

namespace voxloom::cli {

// What --range asks for: a range given as MIN:MAX, each file's own (auto), or one over the
// whole batch (auto-all).
struct RangeOption {
  enum class Kind : std::uint8_t { kFixed, kAuto, kAutoAll };
  Kind kind = Kind::kFixed;
  ValueRange fixed;  // for kFixed
};

// Why a range found or given cannot be mapped: its ends lie further apart than a double holds.
inline constexpr std::string_view kTooWide =
    "MIN and MAX lie further apart than the largest real number";

// Reads the text of --range; nothing, with why in error, unless it is auto, auto-all, or two
// real numbers with MIN below MAX that can be mapped (ValueRange::IsMappable).
std::optional<RangeOption> ParseRangeOption(std::string_view text, std::string& error);

// A real number in the shortest form that reads back the same ("-2.5", "1e-09").
std::string FormatReal(double value);
// "MIN:MAX", each as FormatReal writes it.
std::string FormatRange(const ValueRange& range);

}  // namespace voxloom::cli
