/*
 * Runs the text readers and block parsers over one text and compares what they leave with what the
 * reference reader works out from the same text in memory. ReadersDifference turns each
 * ReferenceRead into the cells a given depth should hold, reads the file under several settings,
 * and compares outcome and place before it looks at cells. BlockParsersDifference does the like
 * for bare fields, with no sizes and no volume. A difference travels up as a string, empty for
 * agreement, and the first one found is what the caller gets.
 */
#include "tests/support/reference_comparison.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/text/voxel_text_reader.h"
#include "core/volume/volume.h"
#include "core/text/read_settings.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/voxel_volume.h"
#include "tests/support/field_parse_comparison.h"
#include "tests/support/pipe_feed.h"
#include "tests/support/reference_reader.h"

namespace voxloom::test {
namespace {

using detail::FieldScanner;
using detail::RealValues;
using detail::WholeCells;

// The order matters: ReadersDifference indexes its references, its expected cells and its kept
// volumes by position here, and takes 0, 1 and 2 to be 8, 16 and 32 bits.
constexpr std::array<CellDepth, 3> kDepths = {CellDepth::k8, CellDepth::k16, CellDepth::k32};

std::string DepthName(CellDepth depth) { return std::to_string(static_cast<int>(depth)); }

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

// What differs between a reader's result and the reference's, in outcome, place and reason.
std::string ResultDifference(const LoadResult& result, const ReferenceRead& expected) {
  if (result.ok() != expected.ok || result.dimensionsRead != expected.dimensionsRead ||
      result.failure != expected.failure || result.line != expected.line ||
      result.column != expected.column || result.reason != expected.reason ||
      result.look != expected.look) {
    // Flags and failure codes are spelled out because two results can differ in them and still
    // describe themselves in the same words.
    return Quoted(result.Describe()) + " (ok " + std::to_string(result.ok()) + ", failure " +
           std::to_string(static_cast<int>(result.failure)) + ") instead of " +
           Quoted(expected.Describe()) + " (ok " + std::to_string(expected.ok) + ", failure " +
           std::to_string(static_cast<int>(expected.failure)) + ")";
  }
  return "";
}

// The cells a read must leave: cell(i) for each value i read, zeros after them; none when the
// reference holds no grid.
template <class Map>
std::vector<std::uint32_t> ExpectedCells(const ReferenceRead& expected, Map cell) {
  // A read that fails midway leaves fewer values than cells: a 2 x 2 x 1 grid whose text stops
  // after 7, 8, 9 is expected to hold 7, 8, 9, 0.
  std::vector<std::uint32_t> cells(expected.cells, 0);
  for (std::size_t i = 0; i < expected.values.size() && i < cells.size(); ++i) cells[i] = cell(i);
  return cells;
}

// What differs between the cells a reader stored and those wanted, compared as one block.
template <class Cells>
std::string CellsDifference(Cells cells, const std::vector<std::uint32_t>& wanted) {
  // The counts must match first, since the mismatch below walks wanted for as many steps as there
  // are cells and would run past a shorter one.
  if (cells.size() != wanted.size()) {
    return std::to_string(cells.size()) + " cells instead of " + std::to_string(wanted.size());
  }
  const auto [at, want] = std::mismatch(cells.begin(), cells.end(), wanted.begin(),
                                        [](auto cell, std::uint32_t w) { return cell == w; });
  if (at == cells.end()) return "";
  return "cell " + std::to_string(at - cells.begin()) + " is " + std::to_string(*at) +
         " instead of " + std::to_string(*want);
}

std::string VolumeDifference(const LoadResult& result, const VoxelVolume& volume,
                             const ReferenceRead& expected,
                             const std::vector<std::uint32_t>& wanted) {
  if (std::string difference = ResultDifference(result, expected); !difference.empty()) {
    return difference;
  }
  // Sizes count only once all three were read. A text that ends after "4,5" leaves 4 and 5 in the
  // reference, yet the volume must still report 0, 0, 0. Sizes that were read but then refused, as
  // not positive or too many cells, must show in the volume.
  const std::array<std::int32_t, 3> sizes =
      expected.dimensionsRead ? expected.sizes : std::array<std::int32_t, 3>{};
  if (volume.XDim() != sizes[0] || volume.YDim() != sizes[1] || volume.ZDim() != sizes[2]) {
    return "sizes";
  }
  const auto cells = volume.VoxelData();
  // A grid never sized keeps the start-up grid of one zero cell.
  if (expected.cells == 0) return cells.size() == 1 && cells[0] == 0 ? "" : "start-up grid";
  return CellsDifference(cells, wanted);
}

// Unlike VolumeDifference, this checks no sizes and allows no start-up grid: when the reference
// holds no grid, wanted is empty and the volume must have no cells at all.
std::string DeepDifference(const LoadResult& result, const Volume& volume,
                           const ReferenceRead& expected,
                           const std::vector<std::uint32_t>& wanted) {
  if (std::string difference = ResultDifference(result, expected); !difference.empty()) {
    return difference;
  }
  return volume.Visit([&](auto cells) { return CellsDifference(cells, wanted); });
}

std::string Named(const std::string& reader, const std::string& difference) {
  return difference.empty() ? "" : reader + ": " + difference;
}

// A pipe cannot be read again: a refused field begun more than a read buffer before its end
// is no longer held, so it is neither placed nor quoted, nor a size more than a read buffer
// before the end of the sizes. Anything else must be as from a file.
bool PipeMayLoseThePlace(const LoadResult& result, const ReferenceRead& expected,
                         std::string_view text, const ReaderTrial& trial) {
  const std::size_t readBufferSize = trial.readBufferSize;
  // The leniency covers one case only: the reader gives no place where the reference has one, and
  // both name the same failure. A wrong place is still a difference.
  if (result.line != 0 || expected.line == 0 || result.failure != expected.failure) return false;
  if (expected.failure != LoadFailure::kBadField && expected.failure != LoadFailure::kBadSize) {
    return false;
  }
  const std::size_t offset = expected.failedFieldOffset;
  if (expected.failure == LoadFailure::kBadSize) {
    // With a 7-byte buffer and sizes "0,100000,100000" and a line end, the refused 0 starts 16
    // bytes before the values, so its place may be lost. The reason quotes the parsed number, not
    // the text, so it must still match in full.
    return expected.valuesOffset - offset > readBufferSize && result.reason == expected.reason;
  }
  std::size_t end = offset;
  while (end < text.size() && !FieldScanner::IsSeparator(text[end], trial.layout)) ++end;
  // A field of exactly the buffer's size is still expected to be placed; with a 7-byte buffer the
  // allowance starts at 8 bytes.
  if (end - offset <= readBufferSize) return false;
  const std::size_t quoteEnd = expected.reason.find("\" ");
  // Only the quoted part may change: "12345678x" is not a whole number becomes "..." is not a
  // whole number, and the words after the quote must be the same.
  return quoteEnd != std::string::npos &&
         result.reason == "\"...\"" + expected.reason.substr(quoteEnd + 1);
}

}  // namespace

// The text must be the very bytes stored at path, because the references are computed from text
// while the readers open the file.
std::string ReadersDifference(const std::filesystem::path& path, std::string_view text,
                              const ReaderTrial& trial) {
  // Progress is told as documented: never backwards, never past the text.
  std::uint64_t reported = 0;
  bool progressWrong = false;
  const ReadProgress progress = [&](std::uint64_t consumed) {
    // The flag stays set once raised, so a single bad report is still seen after later good ones.
    progressWrong = progressWrong || consumed < reported || consumed > text.size();
    reported = consumed;
  };
  ParallelReadSettings one = ParallelReadSettings::OneThread();
  one.readBufferSize = trial.readBufferSize;
  one.progress = progress;
  one.layout = trial.layout;
  ParallelReadSettings split = ParallelReadSettings::Split(trial.chunkSize, trial.threads);
  split.progress = progress;
  split.layout = trial.layout;
  // The sizes are read through the field scanner's buffer; a small one is no 1 MiB to
  // allocate (and, under the sanitizers, map) for every read.
  split.readBufferSize = trial.readBufferSize;
  // Held as pointers so that a loop can tell which setting it is on by comparing addresses, as the
  // choice of volumes to keep does below.
  const std::array<std::pair<const char*, const ParallelReadSettings*>, 2> settings = {
      {{"one thread", &one}, {"split", &split}}};

  const ReferenceRead whole = ReadReference(text, ReferenceValues::kWhole, trial.cellLimit, trial.layout);
  // 32-bit cells take whole numbers up to 4294967295.
  const ReferenceRead wide =
      ReadReference(text, ReferenceValues::kWideWhole, trial.cellLimit, trial.layout);
  // Depths 8 and 16 share one reference. A value of 3000000000 ends their reads as outside the
  // 32-bit integer range, while depth 32 takes it.
  const std::array<const ReferenceRead*, kDepths.size()> wholeOf = {&whole, &whole, &wide};
  std::array<std::vector<std::uint32_t>, kDepths.size()> wholeCells;
  for (std::size_t d = 0; d < kDepths.size(); ++d) {
    const ReferenceRead& read = *wholeOf[d];
    // Each depth clamps the parsed value itself, not the next depth's cell: 300 is wanted as 255,
    // 300 and 300, and -5 as 0 in all three.
    wholeCells[d] = ExpectedCells(read, [&](std::size_t i) { return read.WholeCell(i, kDepths[d]); });
  }
  for (const auto& [name, setting] : settings) {
    VoxelVolume volume(trial.cellLimit);
    // Each read counts its progress from the start, so without this reset the second read's first
    // report would look like a step backwards.
    reported = 0;
    const LoadResult result = ReadVoxelText(path, volume, *setting);
    if (std::string d = VolumeDifference(result, volume, whole, wholeCells[0]); !d.empty()) {
      return Named(std::string("window's read, ") + name, d);
    }
    // Values taken before a failure count too, so the number must match even for a refused text:
    // 1, -2, 300 gives two clamped cells.
    if (result.clampedCells != whole.WholeClamped(CellDepth::k8)) {
      return Named(std::string("window's read, ") + name, "cells clamped");
    }
    if (progressWrong) return Named(std::string("window's read, ") + name, "progress");
  }
  {
    VoxelVolume volume(trial.cellLimit);
    PipeFeed pipe{std::string(text)};
    const LoadResult result = ReadVoxelText(pipe.Path(), volume, one);
    const std::string d = VolumeDifference(result, volume, whole, wholeCells[0]);
    // The strict comparison comes first, and the pipe's allowance is asked for only when it finds
    // something. The allowance looks at the result alone, so a difference in sizes or cells is
    // excused as well once the lost place qualifies.
    if (!d.empty() && !PipeMayLoseThePlace(result, whole, text, trial)) {
      return Named("window's read through a pipe", d);
    }
  }

  // Each depth of whole numbers, and the clamping of one into the next.
  std::vector<Volume> depths;
  for (std::size_t depthIndex = 0; depthIndex < kDepths.size(); ++depthIndex) {
    const CellDepth depth = kDepths[depthIndex];
    for (const auto& [name, setting] : settings) {
      Volume volume(depth, trial.cellLimit);
      const LoadResult result = ReadVoxelText(path, volume, *setting);
      const ReferenceRead& read = *wholeOf[depthIndex];
      const std::string d = DeepDifference(result, volume, read, wholeCells[depthIndex]);
      if (!d.empty()) return Named("depth " + DepthName(depth) + ", " + name, d);
      if (result.clampedCells != read.WholeClamped(depth)) {
        return Named("depth " + DepthName(depth) + ", " + name, "cells clamped");
      }
      // One volume per depth is kept, the one-thread read's, so that depths lines up with kDepths.
      // It is moved from only after its last check.
      if (setting == &one) depths.push_back(std::move(volume));
    }
  }
  // The cell type asked for must be the one the volume at that position was made with.
  const auto v8 = depths[0].Cells<std::uint8_t>();
  const auto v16 = depths[1].Cells<std::uint16_t>();
  const auto v32 = depths[2].Cells<std::uint32_t>();
  // Where depth 32 took a field that the others refuse, its cells from there on differ.
  const bool sameFields = whole.values == wide.values;
  // One index serves all three, since sizes are judged alike for both kinds of whole number and
  // each cell count has already been checked against its reference.
  for (std::size_t i = 0; i < v8.size(); ++i) {
    // Clamping must chain: 70000 is 70000 at depth 32, 65535 at 16 and 255 at 8. The first two
    // depths are compared for any text, as both follow the same reference.
    if (v8[i] != std::min<std::uint32_t>(v16[i], 0xFF) ||
        (sameFields && v16[i] != std::min<std::uint32_t>(v32[i], 0xFFFF))) {
      return "depths disagree at cell " + std::to_string(i);
    }
  }

  // Real values through the range at each depth, and the finding of the range.
  const ReferenceRead real = ReadReference(text, ReferenceValues::kReal, trial.cellLimit, trial.layout);
  for (const CellDepth depth : kDepths) {
    std::uint64_t clamped = 0;
    // Building the expected cells also counts the values outside the range, so clamped is complete
    // before the first read is compared with it.
    const std::vector<std::uint32_t> cells = ExpectedCells(real, [&](std::size_t i) {
      bool outside = false;
      // For the range -1.5 to 1.5 at 8 bits, 0 maps to floor(127.5 + 0.5) = 128, 1.5 to 255, and 2
      // to 255 with outside set. ReferenceMap only ever sets the flag, so it has to start false
      // for each value.
      const std::uint32_t cell = ReferenceMap(real.values[i], trial.range, depth, outside);
      clamped += outside ? 1 : 0;
      return cell;
    });
    for (const auto& [name, setting] : settings) {
      Volume volume(depth, trial.cellLimit);
      const LoadResult mapped = ReadVoxelText(path, volume, trial.range, *setting);
      const std::string reader = "range at depth " + DepthName(depth) + ", " + name;
      const std::string d =
          DeepDifference(mapped, volume, real, cells);
      if (!d.empty()) return Named(reader, d);
      if (mapped.clampedCells != clamped) {
        return Named(reader, std::to_string(mapped.clampedCells) + " cells clamped instead of " +
                                 std::to_string(clamped));
      }
    }
  }
  // Finding the range fills no volume and is given no cell limit, so the reference uses kMaxCells.
  // It can therefore succeed on a grid that the trial's limit makes the other reads refuse.
  const ReferenceRead found = ReadReference(text, ReferenceValues::kReal, kMaxCells, trial.layout);
  ValueRange range;
  // Success means three positive sizes and a value for each cell, so there is at least one value
  // and the iterators below can be dereferenced. After a failure there may be none.
  if (found.ok) {
    range.min = *std::min_element(found.values.begin(), found.values.end());
    range.max = *std::max_element(found.values.begin(), found.values.end());
  }
  for (const auto& [name, setting] : settings) {
    const LoadResult result = FindValueRange(path, *setting);
    const std::string reader = std::string("finding the range, ") + name;
    if (std::string d = ResultDifference(result, found); !d.empty()) return Named(reader, d);
    // Minimum and maximum are compared exactly, with no tolerance.
    if (found.ok && (!result.foundRange || result.foundRange->min != range.min ||
                     result.foundRange->max != range.max)) {
      return Named(reader, "another range");
    }
  }
  // The range found, fed back as --range auto does: nothing is clamped.
  if (found.ok) {
    Volume volume(CellDepth::k16, trial.cellLimit);
    const LoadResult mapped = ReadVoxelText(path, volume, range, split);
    // The expectation is real, not found: a grid over the trial's limit has a range but must still
    // be refused here, with no cells. Otherwise the smallest value maps to 0 and the largest to
    // 65535, or all to 0 when they are equal.
    const std::string d =
        DeepDifference(mapped, volume, real, ExpectedCells(real, [&](std::size_t i) {
                         bool outside = false;
                         return ReferenceMap(real.values[i], range, CellDepth::k16, outside);
                       }));
    if (!d.empty() || mapped.clampedCells != 0) return Named("the range found, fed back", d);
  }
  return "";
}

namespace {

template <class Codec>
std::string BlockParserDifference(std::string_view source, const TextLayout& layout,
                                  const char* kind) {
  const std::string text(source);
  // The reference kind follows the codec, so that a field such as 3000000000 stops the 8- and
  // 16-bit parsers but not the 32-bit one.
  const ReferenceFields expected = ReadReferenceFields(
      text,
      std::is_same_v<Codec, RealValues>                    ? ReferenceValues::kReal
      : std::is_same_v<Codec, WholeCells<std::uint32_t>> ? ReferenceValues::kWideWhole
                                                           : ReferenceValues::kWhole,
      layout);
  const bool endsAfterSeparator =
      !text.empty() && FieldScanner::IsSeparator(text.back(), layout);
  for (const bool endsText : {true, false}) {
    // A chunk is tried only when the text ends after a separator; otherwise its last field could
    // go on in the next chunk.
    if (!endsText && !endsAfterSeparator) continue;
    for (const ByteClassifier classifier : Classifiers()) {
      const ParsedFields<Codec> parsed = ParseFields<Codec>(text, endsText, classifier, layout);
      const std::string reader = std::string(kind) + " block parser, classifier " +
                                 std::to_string(static_cast<int>(classifier)) +
                                 (endsText ? "" : ", as a chunk");
      // A chunk that ends inside a comment is not whole: its last separator may be the comment's.
      const bool whole = expected.whole && (endsText || !expected.endsInComment);
      // With comments on in the comma layout, "1,2 #a," ends in a comma that belongs to the
      // comment: whole as a text, not whole as a chunk.
      if (parsed.whole != whole || !parsed.roomUntouched) {
        return Named(reader, "whole or room");
      }
      // Fields are compared even when the text is not whole, so a parser must stop at the same
      // field as the reference: "1,2,x" has to give exactly two.
      if (parsed.cells.size() != expected.values.size()) {
        return Named(reader, std::to_string(parsed.cells.size()) + " fields instead of " +
                                 std::to_string(expected.values.size()));
      }
      for (std::size_t i = 0; i < parsed.cells.size(); ++i) {
        const double value = expected.values[i];
        typename Codec::Value wanted{};
        if constexpr (std::is_same_v<Codec, RealValues>) {
          // Real values must equal the reference's conversion exactly, not just closely.
          wanted = value;
        } else {
          constexpr double kTop = std::numeric_limits<typename Codec::Value>::max();
          // The clamp comes before the cast, because converting a double outside the target's
          // range is undefined. In 8 bits 300 becomes 255 and -4 becomes 0.
          wanted = static_cast<typename Codec::Value>(std::clamp(value, 0.0, kTop));
        }
        if (parsed.cells[i] != wanted) return Named(reader, "field " + std::to_string(i));
      }
    }
  }
  return "";
}

}  // namespace

std::string BlockParsersDifference(std::string_view text, const TextLayout& layout) {
  // The braced list is built before the loop starts, so all four parsers run even when the first
  // differs; the order decides only which difference is returned.
  for (const std::string& d :
       {BlockParserDifference<WholeCells<std::uint8_t>>(text, layout, "8-bit"),
        BlockParserDifference<WholeCells<std::uint16_t>>(text, layout, "16-bit"),
        BlockParserDifference<WholeCells<std::uint32_t>>(text, layout, "32-bit"),
        BlockParserDifference<RealValues>(text, layout, "real")}) {
    if (!d.empty()) return d;
  }
  return "";
}

}  // namespace voxloom::test
