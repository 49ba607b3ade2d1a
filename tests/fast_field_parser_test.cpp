/*
 * Checks the block parser against the plain field scanner: both read the same text, and they must
 * agree on whether all of it was taken and on the cells read up to a refusal. Random texts with
 * fixed seeds cover mixtures of fields and separators, while a table of wide numbers states the
 * expected cells outright. Each text goes through every byte classifier that test::Classifiers()
 * gives, so the variants are held to one behaviour.
 */
#include "core/text/detail/fast_field_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/field_parse_comparison.h"

namespace voxloom::detail {
namespace {

// Mostly short bare values, now and then any other form a field can take, right or wrong.
std::string RandomFields(std::mt19937& random) {
  // Signs, blanks, leading zeros, numbers around the limits of the cell types, real numbers and
  // malformed text. Some are valid for one codec and refused by another, so a text may stop at
  // different fields per codec.
  static const char* const kOddFields[] = {
      "-7",  "+12", "0007", "12345", "9999999", "2147483647", "-2147483649", "1.5", "x", "",
      "-",   " 4",  "4 ",   "1 2",   "+ 4",     "7x",         "\x01",
      "00000000000000000000042",
      "70000", "256", "299", "300", "999", "1000", "0255", "000",
      "0.25", "-1.5e-3", ".5", "5.", "1e999", "nan", "inf", "0x1p3", "1e", "1.2.3"};
  // The last one puts a long run of blanks between a field and its comma.
  static const char* const kSeparators[] = {
      ",", "\n", "\r\n", "\r", ",\n", "\n\n", " ,",
      "                                                                      ,"};
  std::string text;
  // Up to 399 fields; 0 gives the empty text.
  const std::size_t fields = random() % 400;
  for (std::size_t i = 0; i < fields; ++i) {
    // About one field in 20 is odd. The others are split evenly between 0 to 9 and 0 to 255, so
    // lengths of one to three digits mix.
    text += random() % 20 == 0 ? kOddFields[random() % std::size(kOddFields)]
                               : std::to_string(random() % (random() % 2 == 0 ? 10 : 256));
    text += random() % 3 == 0 ? kSeparators[random() % std::size(kSeparators)] : ",";
  }
  return text;
}

template <class Codec>
void ExpectParseEqualsScan(unsigned seed) {
  std::mt19937 random(seed);
  for (int i = 0; i < 2000; ++i) {
    std::string text = RandomFields(random);
    // Half of the texts end the values; the others end after a separator, as chunks do.
    const bool endsText = i % 2 == 0;
    // Drops the last character of the final separator in about half of these texts, so that a
    // value can also end right at the end of the text.
    if (endsText && !text.empty() && random() % 2 == 0) text.pop_back();
    const test::ParsedFields<Codec> expected = test::ScanFields<Codec>(text, endsText);
    for (const ByteClassifier classifier : test::Classifiers()) {
      const test::ParsedFields<Codec> parsed =
          test::ParseFields<Codec>(text, endsText, classifier);
      EXPECT_EQ(parsed.whole, expected.whole) << "text " << i;
      EXPECT_EQ(parsed.cells, expected.cells) << "text " << i;
      EXPECT_TRUE(parsed.roomUntouched) << "text " << i;
    }
  }
}

TEST(ParseCellValues, EqualsFieldScannerOnRandomFields) {
  ExpectParseEqualsScan<WholeCells<std::uint8_t>>(11);
  ExpectParseEqualsScan<WholeCells<std::uint16_t>>(12);
  ExpectParseEqualsScan<WholeCells<std::uint32_t>>(13);
  ExpectParseEqualsScan<RealValues>(14);
}

// A field read by each whole-number codec: its cell, or nothing when it is refused.
struct WideField {
  const char* text;
  std::optional<std::uint32_t> at32;
  // The table expects 2147483647 to be clamped to 65535 here, but 2147483648 to be refused,
  // although the 32-bit codec takes it.
  std::optional<std::uint16_t> at16;
};

// clang-format off
const WideField kWideFields[] = {
    {"4294967295", 4294967295u, std::nullopt},
    {"2147483648", 2147483648u, std::nullopt},
    {"2147483647", 2147483647u, 65535},
    {"4294967296", std::nullopt, std::nullopt},
    {"99999999999999999999", std::nullopt, std::nullopt},
    {"-1", 0, 0},
    {"-2147483648", 0, 0},
    {"-2147483649", std::nullopt, std::nullopt},
    {"0000004294967295", 4294967295u, std::nullopt},
    {"+4294967295", 4294967295u, std::nullopt},
    {"+3000000000 ", 3000000000u, std::nullopt},
};
// clang-format on

// Each field alone, ending the text, and amid short fields, where the block parsers meet it.
template <class Codec>
void ExpectWideField(const WideField& field, std::optional<typename Codec::Value> cell) {
  std::string before, after;
  for (int i = 0; i < 70; ++i) {
    before += "1,";
    after += ",2";
  }
  for (const std::string& text : {std::string(field.text), before + field.text + after}) {
    // The text is longer than the field only in the embedded form, which has 70 fields on each
    // side.
    const std::size_t ahead = text.size() > std::strlen(field.text) ? 70 : 0;
    // The fields before it are read either way; those after it only when it is taken.
    using Value = typename Codec::Value;
    // An accepted field amid the others gives 141 cells: 70 ones, its own and 70 twos. A refused
    // one gives just the 70 ones. Alone, it gives one cell or none.
    std::vector<Value> cells(cell ? 2 * ahead + 1 : ahead, Value{2});
    std::fill_n(cells.begin(), ahead, Value{1});
    if (cell) cells[ahead] = *cell;
    const test::ParsedFields<Codec> scanned = test::ScanFields<Codec>(text, true);
    // The scanner is checked against the table first, so a mistake shared by both readers cannot
    // pass as agreement.
    EXPECT_EQ(scanned.whole, cell.has_value()) << field.text;
    EXPECT_EQ(scanned.cells, cells) << field.text;
    for (const ByteClassifier classifier : test::Classifiers()) {
      const test::ParsedFields<Codec> parsed = test::ParseFields<Codec>(text, true, classifier);
      EXPECT_EQ(parsed.whole, cell.has_value()) << field.text;
      EXPECT_EQ(parsed.cells, cells) << field.text;
      EXPECT_EQ(parsed.clamped, scanned.clamped) << field.text;
    }
  }
}

TEST(ParseCellValues, ThirtyTwoBitCellsTakeWholeNumbersUpToTheirTop) {
  for (const WideField& field : kWideFields) {
    ExpectWideField<WholeCells<std::uint32_t>>(field, field.at32);
    ExpectWideField<WholeCells<std::uint16_t>>(field, field.at16);
    // The byte codec refuses the same fields as the 16-bit one and clamps lower: 65535 becomes
    // 255, 0 stays 0.
    ExpectWideField<WholeCells<std::uint8_t>>(
        field, field.at16 ? std::optional<std::uint8_t>(std::min<std::uint16_t>(*field.at16, 255))
                          : std::nullopt);
  }
}

}  // namespace
}  // namespace voxloom::detail
