#include "core/detail/fast_field_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/detail/field_scanner.h"

namespace voxloom {
namespace {

template <class Codec>
struct Parsed {
  std::vector<typename Codec::Value> cells;
  bool whole = false;
};

// What the codec's FieldScanner makes of the text, the reference for ParseCellValues.
template <class Codec>
Parsed<Codec> ScanFields(const std::string& text, bool endsText) {
  Parsed<Codec> parsed;
  ScannerFor<Codec> scanner;
  auto sink = [&](typename Codec::Field value, std::uint64_t) {
    parsed.cells.push_back(Codec::FromField(value));
    return true;
  };
  const auto outcome = scanner.Scan(text.data(), text.data() + text.size(), 0, sink);
  using Stop = typename ScannerFor<Codec>::Stop;
  parsed.whole = outcome.stop != Stop::kBadField &&
                 (!endsText || scanner.Finish(sink) != Stop::kBadField);
  return parsed;
}

template <class Codec>
Parsed<Codec> ParseFields(const std::string& text, bool endsText, ByteClassifier classifier) {
  std::string padded = text + std::string(kParsePadding, '7');
  // The cells past those written must keep what they held.
  constexpr typename Codec::Value kUntouched = 77;
  std::vector<typename Codec::Value> cells(text.size() / 2 + 1 + kParseSlack, kUntouched);
  const ParsedRun run = ParseCellValues<Codec>(padded.data(), padded.data() + text.size(),
                                               endsText, cells.data(), classifier);
  for (std::size_t i = run.values; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i], kUntouched) << "cell " << i << " past the " << run.values << " written";
  }
  cells.resize(run.values);
  return {cells, run.whole};
}

// Mostly short bare values, now and then any other form a field can take, right or wrong.
std::string RandomFields(std::mt19937& random) {
  static const char* const kOddFields[] = {
      "-7",  "+12", "0007", "12345", "9999999", "2147483647", "-2147483649", "1.5", "x", "",
      "-",   " 4",  "4 ",   "1 2",   "+ 4",     "7x",         "\x01",
      "00000000000000000000042",
      "70000", "256", "299", "300", "999", "1000", "0255", "000", "0.25", "-1.5e-3", ".5", "5.", "1e999", "nan", "inf", "0x1p3", "1e", "1.2.3"};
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

template <class Codec>
void ExpectParseEqualsScan(unsigned seed) {
  std::mt19937 random(seed);
  for (int i = 0; i < 2000; ++i) {
    std::string text = RandomFields(random);
    // Half of the texts end the values; the others end after a separator, as chunks do.
    const bool endsText = i % 2 == 0;
    if (endsText && !text.empty() && random() % 2 == 0) text.pop_back();
    const Parsed<Codec> expected = ScanFields<Codec>(text, endsText);
    for (const ByteClassifier classifier : Classifiers()) {
      const Parsed<Codec> parsed = ParseFields<Codec>(text, endsText, classifier);
      EXPECT_EQ(parsed.whole, expected.whole) << "text " << i;
      EXPECT_EQ(parsed.cells, expected.cells) << "text " << i;
    }
  }
}

TEST(ParseCellValues, EqualsFieldScannerOnRandomFields) {
  ExpectParseEqualsScan<WholeCells<std::uint8_t>>(11);
  ExpectParseEqualsScan<WholeCells<std::uint16_t>>(12);
  ExpectParseEqualsScan<WholeCells<std::uint32_t>>(13);
  ExpectParseEqualsScan<RealValues>(14);
}

}  // namespace
}  // namespace voxloom
