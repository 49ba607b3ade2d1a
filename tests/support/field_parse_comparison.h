#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/detail/fast_field_parser.h"
#include "core/text/detail/field_scanner.h"

namespace voxloom::test {

using detail::ByteClassifier;
using detail::FastestByteClassifier;
using detail::kParsePadding;
using detail::kParseSlack;
using detail::ParseCellValues;
using detail::ParsedRun;
using detail::ScannerFor;

// The cells a parse of a text gave, and whether it took the whole text.
template <class Codec>
struct ParsedFields {
  std::vector<typename Codec::Value> cells;
  bool whole = false;
  // ParseCellValues only: whether the room past the cells it wrote still holds what it held.
  bool roomUntouched = true;
  // Of the cells, those the codec clamped.
  std::size_t clamped = 0;

  bool operator==(const ParsedFields&) const = default;
};

// What the codec's FieldScanner makes of the text, one field at a time: the reference that the
// block parsers must equal. endsText says whether the text ends the values or ends after a
// separator, as a chunk does.
template <class Codec>
ParsedFields<Codec> ScanFields(const std::string& text, bool endsText) {
  ParsedFields<Codec> parsed;
  ScannerFor<Codec> scanner;
  auto sink = [&](typename Codec::Field value, std::uint64_t) {
    parsed.cells.push_back(Codec::FromField(value));
    parsed.clamped += Codec::ClampsField(value) ? 1 : 0;
    return true;
  };
  const auto outcome = scanner.Scan(text.data(), text.data() + text.size(), 0, sink);
  using Stop = typename ScannerFor<Codec>::Stop;
  parsed.whole = outcome.stop != Stop::kBadField &&
                 (!endsText || scanner.Finish(sink) != Stop::kBadField);
  return parsed;
}

// What ParseCellValues makes of the text in the layout with the classifier, given the room
// and padding it asks for.
template <class Codec>
ParsedFields<Codec> ParseFields(const std::string& text, bool endsText, ByteClassifier classifier,
                                const TextLayout& layout = {}) {
  const std::string padded = text + std::string(kParsePadding, '7');
  constexpr typename Codec::Value kUntouched = 77;
  std::vector<typename Codec::Value> cells(text.size() / 2 + 1 + kParseSlack, kUntouched);
  const ParsedRun run = ParseCellValues<Codec>(padded.data(), padded.data() + text.size(),
                                               endsText, cells.data(), classifier, layout);
  ParsedFields<Codec> parsed;
  for (std::size_t i = run.values; i < cells.size(); ++i) {
    if (cells[i] != kUntouched) parsed.roomUntouched = false;
  }
  cells.resize(run.values);
  parsed.cells = std::move(cells);
  parsed.whole = run.whole;
  parsed.clamped = run.clamped;
  return parsed;
}

// Every classifier this processor can run: the portable one always.
inline std::vector<ByteClassifier> Classifiers() {
  std::vector<ByteClassifier> classifiers = {ByteClassifier::kPortable};
  if (FastestByteClassifier() != ByteClassifier::kPortable) {
    classifiers.push_back(FastestByteClassifier());
  }
  return classifiers;
}

}  // namespace voxloom::test
