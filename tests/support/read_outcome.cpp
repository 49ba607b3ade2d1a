/*
 * Reads a text into a fresh volume and compares two such outcomes. The comparison goes from the
 * flags through place, message, look and clamped count to the sizes and cells, and returns the
 * first difference it meets, or an empty string when there is none.
 */
#include "tests/support/read_outcome.h"

#include <algorithm>

namespace voxloom::test {

ReadOutcome ReadWith(const std::filesystem::path& path, const ParallelReadSettings& settings,
                     std::size_t cellLimit) {
  // The volume lives in the outcome, so whatever a failed read left in it can be compared too.
  ReadOutcome outcome{{}, VoxelVolume(cellLimit)};
  outcome.result = ReadVoxelText(path, outcome.volume, settings);
  return outcome;
}

std::string OutcomeDifference(const ReadOutcome& actual, const ReadOutcome& expected) {
  const LoadResult& a = actual.result;
  const LoadResult& e = expected.result;
  if (a.ok() != e.ok() || a.dimensionsRead != e.dimensionsRead || a.failure != e.failure) {
    return "flags";
  }
  if (a.line != e.line || a.column != e.column || a.reason != e.reason ||
      a.Describe() != e.Describe()) {
    return "\"" + a.Describe() + "\" instead of \"" + e.Describe() + "\"";
  }
  if (a.look != e.look) return "looks";
  if (a.clampedCells != e.clampedCells) {
    return std::to_string(a.clampedCells) + " cells clamped instead of " +
           std::to_string(e.clampedCells);
  }
  const VoxelVolume& av = actual.volume;
  const VoxelVolume& ev = expected.volume;
  if (av.XDim() != ev.XDim() || av.YDim() != ev.YDim() || av.ZDim() != ev.ZDim()) {
    return "sizes";
  }
  const auto cells = av.VoxelData();
  const auto expectedCells = ev.VoxelData();
  // Given both ends, std::equal also compares the lengths and reads past neither grid.
  if (!std::equal(cells.begin(), cells.end(), expectedCells.begin(), expectedCells.end())) {
    return "cells";
  }
  return "";
}

}  // namespace voxloom::test
