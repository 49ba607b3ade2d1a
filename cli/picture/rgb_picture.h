#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/analysis/projection.h"

namespace voxloom::picture {

using Colour = std::array<std::uint8_t, 3>;

// An 8-bit RGB picture, row 0 at the top, three bytes per pixel.
class RgbPicture {
 public:
  RgbPicture(int width, int height, Colour background);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  const std::vector<std::uint8_t>& Bytes() const noexcept { return rgb_; }
  Colour At(int x, int y) const noexcept;

  // Fills the rectangle of the given size whose top left pixel is (left, top); what falls
  // outside the picture is left out.
  void Fill(int left, int top, int width, int height, Colour colour) noexcept;
  // Draws each cell of the image as a square of `scale` pixels, the image's top left at
  // (left, top), in grey: 0 black, the image's full scale white.
  void Draw(const DensityImage& image, int left, int top, int scale) noexcept;
  // Writes printable ASCII text (other characters show as '?') in a small built-in font, each
  // font pixel `scale` pixels wide, its top left at (left, top). Lines end at '\n'.
  void Write(std::string_view text, int left, int top, int scale, Colour colour);

  // The size Write gives the text, in pixels.
  static int TextWidth(std::string_view text, int scale);
  static int TextHeight(std::string_view text, int scale);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace voxloom::picture
