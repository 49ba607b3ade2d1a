#pragma once

#include <string>

#include "cli/density_input.h"
#include "core/analysis/figures.h"

namespace voxloom::cli {

// What inspect prints for a sound input: a line with its name, format, sizes and depth, then
// the minimum, maximum and mean, the share of zero cells and the ten histogram bins drawn as
// bars of '#' (the fullest bin 40 long, every bin with cells at least 1). An input with no
// cells gets the first line alone.
std::string FiguresText(const std::string& input, const DensityInput& read);

// The same figures as one JSON object on a line of its own; for an input that failed, its name,
// format and error (with line and column when the reader gave them). A string's bytes that are
// not UTF-8 (a file name may hold any) are written as the escapes \udc80 to \udcff, the form
// Python's surrogateescape reads back into the same bytes.
std::string FiguresJson(const std::string& input, const DensityInput& read);

}  // namespace voxloom::cli
