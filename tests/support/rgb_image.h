#pragma once

#include <cstdint>
#include <vector>

namespace voxloom::test {

// An 8-bit RGB picture, rows from the top, as decoded from a rendered or drawn file.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // The brightest channel value in the pixel rectangle [left, right) x [top, bottom).
  int Brightest(int left, int top, int right, int bottom) const;
  // The darkest channel value in the same kind of rectangle.
  int Darkest(int left, int top, int right, int bottom) const;
  // The mean of all channel values in the same kind of rectangle, 0..255.
  double MeanBrightness(int left, int top, int right, int bottom) const;
};

}  // namespace voxloom::test
