#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/text/read_settings.h"

namespace voxloom::detail {

// How far ReadValuesInParallel filled the sink.
struct ParallelReadProgress {
  std::size_t cellsStored = 0;  // the leading cells whose values were stored
  // Where the text of the next cell's field may start, right after a separator: the place
  // to go on from with FieldScanner when not every cell was stored.
  std::uint64_t resumeOffset = 0;
  // Of the cells stored, those whose value the codec clamped.
  std::uint64_t cellsClamped = 0;
};

// Fills the cells of sink (see cell_sinks.h) front to back from the value fields of file, read
// with Codec (see cell_codec.h), which start at offset begin (right after a separator) and run
// to fileSize, with several threads at once. The text is cut into chunks at separators; each
// thread reads a chunk by positioned reads and parses it with ParseCellValues: straight into
// its cells when the chunks before it are already counted and the sink keeps values as parsed,
// or else into a buffer of its own, whose values it stores in the sink once they are. Chunks
// are counted in order by whichever thread finishes one, without a lock, and a thread parses
// ahead rather than wait for its turn.
//
// It stores only what the codec's FieldScanner would store, and stops short at the first chunk
// that does not parse cleanly before the last cell (a refused field, a cut that finds no
// separator near its place, a read error, the end of the text), so that going on from
// resumeOffset with that FieldScanner gives the sequential outcome exactly, the failure's place
// and reason included. (That chunk's leading values may already stand in the cells after
// cellsStored: the same values FieldScanner stores there.) Nothing after the last cell's field
// is judged, and a chunk is only read while the chunks before it cannot hold every cell, so the
// text after that field is read only to the end of its chunk. Threads are started and joined
// inside the call; when none can be started, the calling thread does all the work. Never
// throws.
template <class Codec, class Sink>
ParallelReadProgress ReadValuesInParallel(std::FILE* file, std::uint64_t begin,
                                          std::uint64_t fileSize, Sink& sink,
                                          const ParallelReadSettings& settings) noexcept;

}  // namespace voxloom::detail
