#pragma once

#include <string>

#include "cli/density_input.h"
#include "core/analysis/figures.h"
#include "core/sources/vdb_source.h"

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

// What inspect prints for a sound OpenVDB file: a line with its name and its count of grids,
// then two lines per grid: its name, value type, active voxels and their box in index space;
// its voxel size, where index (0, 0, 0) lies in the world, its background, and the
// index-to-world matrix where it holds more than scale and translation.
std::string GridListText(const std::string& input, const VdbListing& listing);

// The same as one JSON object on a line of its own, every grid's matrix included; for a file
// that failed, its name, format and error.
std::string GridListJson(const std::string& input, const VdbListing& listing);

}  // namespace voxloom::cli
