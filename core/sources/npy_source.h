#pragma once

// NumPy's .npy files (format versions 1, 2 and 3): a header that is a Python dictionary of
// the dtype, the memory order and the shape, then the array's samples.

#include <filesystem>
#include <string_view>

#include "core/sources/sample_source.h"

namespace voxloom {

// The axes of an array as the user names them: one letter per index of a[i][j][k], from the
// first ("zyx", numpy's usual layout, is a[z][y][x]). True for the six orders of x, y and z.
bool IsArrayAxes(std::string_view axes) noexcept;

// Opens the .npy file at path: dtype u1, u2, i2, u4, i4, f4 or f8 in either byte order, a shape
// of 3 axes (or 2, one z slice, whose axes are those of `axes` without z), in C or Fortran
// order. The array's logical axes decide, as `axes` (IsArrayAxes) names them, never its
// memory order: the same array saved in either order gives the same samples. Other dtypes,
// object and structured arrays, other shapes, damaged headers and a length other than the
// header and the samples are refused with the reason (kBadFormat; a size of 0 kBadSize, more
// than kMaxCells cells kNoMemory). The file must be a regular file. No exception escapes.
OpenedSource OpenNpy(const std::filesystem::path& path, std::string_view axes = "zyx");

}  // namespace voxloom
