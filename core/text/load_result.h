#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/text/value_range.h"

namespace voxloom {

// Why a load failed, for programs to test.
enum class LoadFailure : std::uint8_t {
  kNone,        // the load succeeded
  kNotRead,     // nothing has been read yet: the outcome before a read fills it in
  kCannotOpen,  // the file could not be opened
  kCannotRead,  // reading the file failed part-way
  kBadField,    // a field is empty, not a whole (or real) number, or out of range
  kEndsEarly,   // the text ends before the three sizes or the last cell's value
  kBadSize,     // a size is 0 or negative
  kNoMemory,    // the grid, or the reader's buffers, could not be allocated
  kBadRange,    // the range to map real values through cannot be mapped
  kBadFormat,   // the file is not of the kind it was read as, or is damaged (a header, a length)
  kNeedsRange,  // the samples are real values and no range was given to map them through
};

// What a refused field looks like, so that a program can say how such text could be read.
enum class FieldLook : std::uint8_t {
  kOther,
  kRealNumber,      // a real number (or the start of a long one) where a whole number must be
  kBlankSeparated,  // numbers separated by spaces or tabs where a comma or line end must be
};

// The outcome of ReadVoxelText.
struct LoadResult {
  // The file was read as far as needed and every cell was stored: no failure ended the read.
  bool ok() const noexcept { return failure == LoadFailure::kNone; }
  // The three sizes were read and stored with SetDims (true also when a later step failed).
  bool dimensionsRead = false;
  // Which kind of failure ended the read; kNone once a read succeeded.
  LoadFailure failure = LoadFailure::kNotRead;

  // Where a failed read stopped: the 1-based line and column (in bytes) of the offending
  // field, or of the end of the file when the data ends early. Both are 0 when the failure
  // has no place in the text (the file could not be opened, the grid could not be allocated).
  std::size_t line = 0;
  std::size_t column = 0;
  // Why, in a few plain words, e.g. "\"1.5\" is not a whole number". Empty when ok.
  std::string reason;
  // For a refused field: what it looks like.
  FieldLook look = FieldLook::kOther;
  // Of the cells stored, those whose value lay outside what a cell holds (or outside the range
  // of a read through one) and was clamped to its nearer end.
  std::uint64_t clampedCells = 0;
  // The smallest and the largest value read, where the read was one that finds them.
  std::optional<ValueRange> foundRange;

  // "line 12, column 7: \"1.5\" is not a whole number", or the bare reason when there is no
  // place to give; empty when ok.
  std::string Describe() const;
};

}  // namespace voxloom
