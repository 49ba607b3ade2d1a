#pragma once

// A stack of images whose shape tells every wrong turn apart, for the tests that follow it
// through voxloom-cli into a df3 file, a preview and a POV-Ray render.

#include <filesystem>

#include "tests/support/image_files.h"

namespace voxloom::test {

// 8 x 6 pixels per slice, three slices.
inline constexpr int kStackWidth = 8;
inline constexpr int kStackHeight = 6;
inline constexpr int kStackSlices = 3;

// Whether pixel x of image row `row` (0 the top, as an image viewer shows it) of slice z is
// bright (255; every other pixel is 0): slice 0 holds an L, a bar down the left two columns
// and a foot along the bottom two rows; slice 1 is empty; slice 2 holds a mark in its top
// right corner. Mirrored, upside down or in the wrong order, the stack looks different.
constexpr bool IsLit(int x, int row, int z) {
  if (z == 0) return x < 2 || row >= 4;
  return z == 2 && x >= 6 && row < 2;
}

// Writes the stack into folder as slice1.png, slice2.png and slice10.png, 8-bit grey: only
// natural order of their names puts them in the order of their slices.
void WriteAsymmetricStack(const std::filesystem::path& folder);

}  // namespace voxloom::test
