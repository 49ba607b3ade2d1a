#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace voxloom::test {

// A PNG decoded to 8-bit RGB, rows from the top.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // The brightest channel value in the rectangle [left, right) x [top, bottom).
  int Brightest(int left, int top, int right, int bottom) const;
  // The darkest channel value in the same kind of rectangle.
  int Darkest(int left, int top, int right, int bottom) const;
};

// Decodes the PNG at path with libpng; nothing when it is not a PNG libpng can read.
std::optional<DecodedPng> ReadPng(const std::filesystem::path& path);

}  // namespace voxloom::test
