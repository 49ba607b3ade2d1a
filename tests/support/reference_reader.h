#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_layout.h"
#include "core/text/value_range.h"
#include "core/volume/cell.h"
#include "core/text/voxel_text_reader.h"

namespace voxloom::test {

// What the value fields of a text are read as: whole numbers, whole numbers into 32-bit cells
// (up to 4294967295), or real numbers.
enum class ReferenceValues : std::uint8_t { kWhole, kWideWhole, kReal };

// What a read of a text must give, worked out by the reference reader.
struct ReferenceRead {
  bool ok = false;
  bool dimensionsRead = false;
  LoadFailure failure = LoadFailure::kNone;
  std::array<std::int32_t, 3> sizes{};
  std::size_t line = 0;
  std::size_t column = 0;
  std::string reason;
  // The value fields read before the read ended, in text order; whole numbers as they stand
  // (exact in a double), not yet clamped into a cell.
  std::vector<double> values;
  // The cells the grid holds when its sizes were read and it could be held (values, then
  // zeros), 0 otherwise.
  std::size_t cells = 0;
  // The offset of the refused field's first byte (of the comma, for an empty field), or of the
  // size that is not positive.
  std::uint64_t failedFieldOffset = 0;
  // Where the value fields may start, once the sizes are read.
  std::uint64_t valuesOffset = 0;
  // What a field refused as not a number looks like, as the read says it.
  FieldLook look = FieldLook::kOther;

  // As LoadResult::Describe says it.
  std::string Describe() const;
  // The cell of value i at the depth, clamped as a whole-number read clamps it.
  std::uint32_t WholeCell(std::size_t i, CellDepth depth) const;
  // The values read that a whole-number read at the depth clamps.
  std::uint64_t WholeClamped(CellDepth depth) const;
};

// Reads text in the layout by the rules the README gives its users, one plain step after
// another, with none of the reader's code: the oracle that every reader of every depth and
// value kind must equal in values, outcome, place and reason. A grid of more than cellLimit
// cells cannot be held.
ReferenceRead ReadReference(std::string_view text, ReferenceValues kind,
                            std::size_t cellLimit = kMaxCells, const TextLayout& layout = {});

// The fields of a text that holds value fields alone (no sizes, no byte-order mark), up to the
// first refused one: what the block parsers must give.
struct ReferenceFields {
  std::vector<double> values;
  bool whole = false;  // no field was refused
  // The text ends inside a comment, so that as a chunk it may not end after a separator.
  bool endsInComment = false;
};
ReferenceFields ReadReferenceFields(std::string_view text, ReferenceValues kind,
                                    const TextLayout& layout = {});

// The cell a real value gets through the range at the depth:
// floor((v - min) * (2^d - 1) / (max - min) + 0.5) in doubles with an unbounded exponent, 0
// for a range with equal ends, and the range's ends for values outside it (clamped is then
// set).
std::uint32_t ReferenceMap(double value, const ValueRange& range, CellDepth depth, bool& clamped);

}  // namespace voxloom::test
