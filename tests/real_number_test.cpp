/*
 * Pins down two conversions: text to a double through ParseRealNumber, and a double to an unsigned
 * cell through RangeMapping. The parser cases pair accepted and refused spellings with an exact
 * value or an error code. The mapping cases build a RangeMapping from a ValueRange and a
 * CellDepth, then check both the cell Map returns and the flag it reports through its second
 * argument. A table-driven suite holds the results to one formula in double arithmetic, down to
 * the last unit, so a rearranged calculation can fail here even if it is mathematically equal.
 */
#include "core/text/real_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text/value_range.h"

namespace voxloom {
namespace {

// Underflow is no error: 1e-400 is below the smallest double and reads as 0. The 30-digit case
// expects the nearest double, as the digits exceed what a double holds.
TEST(ParseRealNumber, TakesSignDigitsFractionAndExponent) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.25", 0.25},   {"-1.5e-3", -1.5e-3}, {"7", 7},         {".5", 0.5},
      {"5.", 5},        {"+5.", 5},           {"-.5", -0.5},    {"1E3", 1000},
      {"2e+2", 200},    {"0007.50", 7.5},     {"1e-400", 0},    {"-0", 0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) {
    const ParsedReal parsed = ParseRealNumber(c.text);
    EXPECT_EQ(parsed.error, RealNumberError::kNone) << c.text;
    // Compares exactly, without a tolerance. The sign of zero goes unchecked, since -0.0 == 0.
    EXPECT_EQ(parsed.value, c.value) << c.text;
  }
}

// The whole text must be the number: blanks at either end, a trailing letter, a decimal comma and
// a digit outside ASCII each refuse it. A well-formed number beyond the largest double gets
// kOutOfRange instead, so callers can tell the two faults apart.
TEST(ParseRealNumber, RefusesEverythingElse) {
  for (const char* text : {"", "nan", "NaN", "-nan", "inf", "-inf", "infinity", "0x1p3", "0x10",
                           "1e", "1e+", "e5", ".", "-", "+", ".e1", "1.2.3", "1e2.5", " 1", "1 ",
                           "1,5", "--1", "+-1", "1f", "١"}) {
    EXPECT_EQ(ParseRealNumber(text).error, RealNumberError::kNotANumber) << '"' << text << '"';
  }
  EXPECT_EQ(ParseRealNumber("1e999").error, RealNumberError::kOutOfRange);
  EXPECT_EQ(ParseRealNumber("-1e309").error, RealNumberError::kOutOfRange);
}

TEST(RangeMapping, MapsTheEndsToZeroAndTheTopAndRoundsBetween) {
  bool clamped = false;
  const RangeMapping eight({0, 1.5}, CellDepth::k8);
  EXPECT_EQ(eight.Map(0, clamped), 0u);
  EXPECT_EQ(eight.Map(1.5, clamped), 255u);
  EXPECT_EQ(eight.Map(0.75, clamped), 128u);  // 127.5 rounds up
  EXPECT_EQ(eight.Map(0.7470588, clamped), 127u);
  const RangeMapping sixteen({-40, 60}, CellDepth::k16);
  EXPECT_EQ(sixteen.Map(-40, clamped), 0u);
  EXPECT_EQ(sixteen.Map(60, clamped), 65535u);
  // (10 + 40) * 65535 / 100 is 32767.5, which rounds up to 32768.
  EXPECT_EQ(sixteen.Map(10, clamped), 32768u);
  // The range is as wide as the cell, so the scale is 1 and neighbouring values near the top must
  // stay apart.
  const RangeMapping thirtyTwo({0, 4294967295.0}, CellDepth::k32);
  EXPECT_EQ(thirtyTwo.Map(4294967295.0, clamped), 4294967295u);
  EXPECT_EQ(thirtyTwo.Map(4294967294.0, clamped), 4294967294u);
  EXPECT_EQ(thirtyTwo.Map(123456789, clamped), 123456789u);
  EXPECT_FALSE(clamped);
}

// The cell of one value, as floor((v - min) * (2^d - 1) / (max - min) + 0.5) in doubles gives it:
// exact halves, the ends, and places where a scale worked out once beforehand rounds otherwise.
struct MappedValue {
  const char* name;
  ValueRange range;
  CellDepth depth;
  double value;
  std::uint32_t cell;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MappedValue.
void PrintTo(const MappedValue& c, std::ostream* out) { *out << c.name; }

// In JustBelowAHalfAt8Bits the decimal result, 0.13 * 255 / 1.3, is 25.5 and would give 26; the
// doubles fall just under it, hence 25. In SubnormalRange the range is 8 of the smallest steps a
// double has and the value is 1 step: 255 / 8 + 0.5 = 32.375, hence 32.
const MappedValue kMappedValues[] = {
    {"HalfAt8Bits", {0, 2}, CellDepth::k8, 1, 128},
    {"MinAt8Bits", {-1, 0.3}, CellDepth::k8, -1, 0},
    {"MaxAt8Bits", {-1, 0.3}, CellDepth::k8, 0.3, 255},
    {"JustBelowAHalfAt8Bits", {-1, 0.3}, CellDepth::k8, -0.87, 25},
    {"HalfAt16Bits", {-3, 899.564}, CellDepth::k16, 129.73, 9638},
    {"JustBelowAHalfAt16Bits", {0.1, 1}, CellDepth::k16, 0.43, 24029},
    {"MaxAt16Bits", {-3, 899.564}, CellDepth::k16, 899.564, 65535},
    {"HalfAt32Bits", {0, 0.3}, CellDepth::k32, 0.29, 4151801719u},
    {"MaxAt32Bits", {0, 0.3}, CellDepth::k32, 0.3, 4294967295u},
    // A scale of 65535 / 1e-304 would be infinite, and 0 times it not a number.
    {"TinyRangeAtMin", {0, 1e-304}, CellDepth::k16, 0, 0},
    {"TinyRangeInside", {0, 1e-304}, CellDepth::k16, 2.5e-305, 16384},
    {"TinyRangeAtAHalf", {0, 1e-304}, CellDepth::k16, 5e-305, 32768},
    {"TinyRangeAtMax", {0, 1e-304}, CellDepth::k16, 1e-304, 65535},
    {"SubnormalRange", {0, 4e-323}, CellDepth::k8, 5e-324, 32},
    {"SubnormalRangeAtAHalf", {0, 4e-323}, CellDepth::k8, 2e-323, 128},
    // (value - min) * 65535 would overflow.
    {"WideRangeAtAHalf", {0, 1.5e308}, CellDepth::k16, 0.75e308, 32768},
    {"WideRangeAtMax", {0, 1.5e308}, CellDepth::k16, 1.5e308, 65535},
    {"WideRangeNearMin", {0, 1.5e308}, CellDepth::k16, 1e-300, 0},
    {"WidestRange", {-0.8e308, 0.8e308}, CellDepth::k32, 0, 2147483648u},
};

class RangeMappingValue : public ::testing::TestWithParam<MappedValue> {};

TEST_P(RangeMappingValue, IsTheFormulaInDoubles) {
  const MappedValue& c = GetParam();
  ASSERT_TRUE(c.range.IsMappable());
  bool clamped = false;
  EXPECT_EQ(RangeMapping(c.range, c.depth).Map(c.value, clamped), c.cell);
  EXPECT_FALSE(clamped);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeMappingValue, ::testing::ValuesIn(kMappedValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RangeMapping, RangesThatCannotBeMapped) {
  EXPECT_FALSE((ValueRange{-1e308, 1e308}.IsMappable()));  // max - min is infinite
  EXPECT_FALSE((ValueRange{1, 0}.IsMappable()));
  EXPECT_TRUE((ValueRange{5, 5}.IsMappable()));
  EXPECT_TRUE((ValueRange{-0.8e308, 0.8e308}.IsMappable()));
}

// The cell alone would not prove the first clamp: the formula gives about 0.497 for -1.0000001,
// whose floor is 0 too. The flag is reset by hand so that the second check cannot pass on the
// first call's result.
TEST(RangeMapping, ClampsOutsideTheRangeAndSaysSo) {
  const RangeMapping mapping({-1, 1}, CellDepth::k16);
  bool clamped = false;
  EXPECT_EQ(mapping.Map(-1.0000001, clamped), 0u);
  EXPECT_TRUE(clamped);
  clamped = false;
  EXPECT_EQ(mapping.Map(1e300, clamped), 65535u);
  EXPECT_TRUE(clamped);
}

// With min equal to max the formula would divide 0 by 0, so this range needs a case of its own. A
// value above it still goes to the top cell and counts as clamped.
TEST(RangeMapping, EqualEndsMapTheirValueToZero) {
  const RangeMapping mapping({5, 5}, CellDepth::k32);
  bool clamped = false;
  EXPECT_EQ(mapping.Map(5, clamped), 0u);
  EXPECT_FALSE(clamped);
  EXPECT_EQ(mapping.Map(6, clamped), 4294967295u);
  EXPECT_TRUE(clamped);
}

}  // namespace
}  // namespace voxloom
