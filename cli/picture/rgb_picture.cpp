/*
 * Keeps a picture as one array of RGB bytes, row by row from the top, and draws rectangles, grey
 * cells and text into it. Draw and Write break their work down into rectangles for Fill, which
 * clips them to the picture, so shapes may reach past its edges. Text goes through Printable both
 * when measured and when drawn, so the two agree on its size.
 */
#include "cli/picture/rgb_picture.h"

#include <stb/stb_easy_font.h>

#include <algorithm>
#include <string>

namespace voxloom::picture {
namespace {

// The font knows the characters from ' ' to '~'; anything else would index past its tables.
std::string Printable(std::string_view text) {
  std::string printable(text);
  for (char& c : printable) {
    // Works on bytes, so a character of two UTF-8 bytes becomes two question marks; newlines stay
    // because the font starts a new line at them.
    if (c != '\n' && (c < ' ' || c > '~')) c = '?';
  }
  return printable;
}

}  // namespace

RgbPicture::RgbPicture(int width, int height, Colour background) : width_(width), height_(height) {
  rgb_.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb_.size(); i += 3) {
    std::copy(background.begin(), background.end(), rgb_.begin() + i);
  }
}

Colour RgbPicture::At(int x, int y) const noexcept {
  // Does no bounds check: x and y must lie inside the picture.
  const auto pixel = rgb_.begin() + 3 * (static_cast<std::size_t>(y) * width_ + x);
  return {pixel[0], pixel[1], pixel[2]};
}

void RgbPicture::Fill(int left, int top, int width, int height, Colour colour) noexcept {
  const int x0 = std::max(left, 0), x1 = std::min(left + width, width_);
  const int y0 = std::max(top, 0), y1 = std::min(top + height, height_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::copy(colour.begin(), colour.end(),
                rgb_.begin() + 3 * (static_cast<std::size_t>(y) * width_ + x));
    }
  }
}

void RgbPicture::Draw(const DensityImage& image, int left, int top, int scale) noexcept {
  for (int row = 0; row < image.height; ++row) {
    for (int column = 0; column < image.width; ++column) {
      // Adding half of fullScale rounds to the nearest grey: 1000 of 65535 gives (255000 + 32767)
      // / 65535 = 4. fullScale must not be 0, and a value above it would not fit the byte.
      const auto grey = static_cast<std::uint8_t>(
          (std::uint64_t{image.At(column, row)} * 255 + image.fullScale / 2) / image.fullScale);
      Fill(left + column * scale, top + row * scale, scale, scale, {grey, grey, grey});
    }
  }
}

void RgbPicture::Write(std::string_view text, int left, int top, int scale, Colour colour) {
  std::string printable = Printable(text);
  // The font sends four vertices of 16 bytes for each quad, about 270 bytes per character.
  std::vector<float> vertices(printable.size() * 300 / sizeof(float) + 16);
  const int quads = stb_easy_font_print(0, 0, printable.data(), nullptr, vertices.data(),
                                        static_cast<int>(vertices.size() * sizeof(float)));
  for (int q = 0; q < quads; ++q) {
    // Vertex 0 is a quad's top left corner and vertex 2 its bottom right; each is x, y, z and
    // a colour, four floats' worth.
    const float* quad = vertices.data() + 16 * q;
    // The text is laid out from 0,0 in font units and enlarged here: with left 10 and scale 2, a
    // quad from x 3 to 5 starts at 16 and is 4 wide.
    const int x0 = static_cast<int>(quad[0]), y0 = static_cast<int>(quad[1]);
    const int x1 = static_cast<int>(quad[8]), y1 = static_cast<int>(quad[9]);
    Fill(left + x0 * scale, top + y0 * scale, (x1 - x0) * scale, (y1 - y0) * scale, colour);
  }
}

int RgbPicture::TextWidth(std::string_view text, int scale) {
  std::string printable = Printable(text);
  return stb_easy_font_width(printable.data()) * scale;
}

int RgbPicture::TextHeight(std::string_view text, int scale) {
  std::string printable = Printable(text);
  return stb_easy_font_height(printable.data()) * scale;
}

}  // namespace voxloom::picture
