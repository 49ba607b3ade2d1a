#include "core/detail/fast_field_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/detail/field_scanner.h"

namespace voxloom {
namespace {

using Cells = std::vector<std::uint8_t>;

struct Parsed {
  Cells cells;
  bool whole = false;
};

// What FieldScanner makes of the text, the reference for ParseCellValues.
Parsed ScanFields(const std::string& text, bool endsText) {
  Parsed parsed;
  FieldScanner scanner;
  auto sink = [&](std::int32_t value, std::uint64_t) {
    parsed.cells.push_back(ClampToCell(value));
    return true;
  };
  const auto outcome = scanner.Scan(text.data(), text.data() + text.size(), 0, sink);
  parsed.whole = outcome.stop != FieldScanner::Stop::kBadField &&
                 (!endsText || scanner.Finish(sink) != FieldScanner::Stop::kBadField);
  return parsed;
}

Parsed ParseFields(const std::string& text, bool endsText, ByteClassifier classifier) {
  std::string padded = text + std::string(kParsePadding, '7');
  Cells cells(text.size() / 2 + 1);
  const ParsedRun run = ParseCellValues<WholeCells<std::uint8_t>>(padded.data(), padded.data() + text.size(), endsText,
                                        cells.data(), classifier);
  cells.resize(run.values);
  return {cells, run.whole};
}

// Mostly short bare values, now and then any other form a field can take, right or wrong.
std::string RandomFields(std::mt19937& random) {
  static const char* const kOddFields[] = {
      "-7",  "+12", "0007", "12345", "9999999", "2147483647", "-2147483649", "1.5", "x", "",
      "-",   " 4",  "4 ",   "1 2",   "+ 4",     "7x",         "\x01",        "00000000000000000000042"};
  static const char* const kSeparators[] = {
      ",", "\n", "\r\n", "\r", ",\n", "\n\n", " ,",
      "                                                                      ,"};
  std::string text;
  const std::size_t fields = random() % 400;
  for (std::size_t i = 0; i < fields; ++i) {
    text += random() % 20 == 0 ? kOddFields[random() % std::size(kOddFields)]
                               : std::to_string(random() % (random() % 2 == 0 ? 10 : 256));
    text += random() % 3 == 0 ? kSeparators[random() % std::size(kSeparators)] : ",";
  }
  return text;
}

// Every classifier this processor can run: the portable one always.
std::vector<ByteClassifier> Classifiers() {
  std::vector<ByteClassifier> classifiers = {ByteClassifier::kPortable};
  if (FastestByteClassifier() != ByteClassifier::kPortable) {
    classifiers.push_back(FastestByteClassifier());
  }
  return classifiers;
}

TEST(ParseCellValues, EqualsFieldScannerOnRandomFields) {
  std::mt19937 random(11);
  for (int i = 0; i < 2000; ++i) {
    std::string text = RandomFields(random);
    // Half of the texts end the values; the others end after a separator, as chunks do.
    const bool endsText = i % 2 == 0;
    if (endsText && !text.empty() && random() % 2 == 0) text.pop_back();
    const Parsed expected = ScanFields(text, endsText);
    for (const ByteClassifier classifier : Classifiers()) {
      const Parsed parsed = ParseFields(text, endsText, classifier);
      EXPECT_EQ(parsed.whole, expected.whole) << "text " << i;
      EXPECT_EQ(parsed.cells, expected.cells) << "text " << i;
    }
  }
}

}  // namespace
}  // namespace voxloom
