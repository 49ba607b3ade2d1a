/*
 * Boils a pixel rectangle of an image down to one number: its largest, smallest or mean channel
 * value. Red, green and blue count alike, with no weighting by colour. The methods walk the
 * rectangle row by row from RowStart, and callers must keep it inside the picture.
 */
#include "tests/support/rgb_image.h"

#include <algorithm>
#include <cstddef>

namespace voxloom::test {
namespace {

// The channel values of one row of the rectangle.
std::vector<std::uint8_t>::const_iterator RowStart(const Image& image, int left, int y) {
  // Widening y first keeps the offset out of int arithmetic. With width 10, left 2 and y 1 it is 3
  // * 12 = 36.
  return image.rgb.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * image.width + left);
}

// The channel value that pick keeps over every channel of the rectangle, starting from start.
template <class Pick>
int Extreme(const Image& image, int left, int top, int right, int bottom, int start, Pick pick) {
  int kept = start;
  for (int y = top; y < bottom; ++y) {
    const auto row = RowStart(image, left, y);
    for (auto channel = row; channel != row + 3 * (right - left); ++channel) {
      kept = pick(kept, *channel);
    }
  }
  return kept;
}

}  // namespace

int Image::Brightest(int left, int top, int right, int bottom) const {
  // Starting from 0, an empty rectangle gives 0.
  return Extreme(*this, left, top, right, bottom, 0, [](int a, int b) { return std::max(a, b); });
}

int Image::Darkest(int left, int top, int right, int bottom) const {
  // Starting from 255, an empty rectangle gives 255.
  return Extreme(*this, left, top, right, bottom, 255, [](int a, int b) { return std::min(a, b); });
}

double Image::MeanBrightness(int left, int top, int right, int bottom) const {
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    const auto row = RowStart(*this, left, y);
    for (auto channel = row; channel != row + 3 * (right - left); ++channel) sum += *channel;
  }
  // The divisor counts channel values, so the rectangle must hold at least one pixel.
  return sum / (3.0 * (right - left) * (bottom - top));
}

}  // namespace voxloom::test
