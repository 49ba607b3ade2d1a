#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/text/text_layout.h"
#include "core/text/value_range.h"

namespace voxloom::test {

// How the readers are run against the reference reader.
struct ReaderTrial {
  // Grids of more cells are refused, so that a mistyped size costs nothing.
  std::size_t cellLimit = std::size_t{1} << 16;
  // The chunks and threads of the split reads.
  std::size_t chunkSize = 64;
  unsigned threads = 3;
  // The read buffer of the field scanner, small so that fields straddle buffers.
  std::size_t readBufferSize = 7;
  // The range of the reads of real values.
  ValueRange range{-1.5, 1.5};
  // The layout every reader reads the text in.
  TextLayout layout;
};

// Reads the text, written at path, in the trial's layout with every reader: the window's, each depth of whole
// numbers, each depth of real values through the range, the finding of the range, each on one
// thread with the trial's read buffer and split into the trial's chunks, the window's through
// a pipe, and the range found fed back into a read. Each must give what ReadReference gives, in outcome, place, reason and
// every cell, and the depths must agree with each other. Returns what first differs, naming
// the reader; empty when nothing does.
std::string ReadersDifference(const std::filesystem::path& path, std::string_view text,
                              const ReaderTrial& trial);

// Parses the text in the layout with the block parser of every value kind (8-, 16- and 32-bit
// whole cells, real values) and every classifier the processor has, ending the text and, when
// it ends after a separator, as a chunk: each must give the reference reader's fields. Returns
// what first differs; empty when nothing does.
std::string BlockParsersDifference(std::string_view text, const TextLayout& layout = {});

}  // namespace voxloom::test
