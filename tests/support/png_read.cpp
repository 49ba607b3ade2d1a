#include "tests/support/png_read.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace voxloom::test {

int DecodedPng::Brightest(int left, int top, int right, int bottom) const {
  int brightest = 0;
  for (int y = top; y < bottom; ++y) {
    const auto row = rgb.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * width + left);
    brightest = std::max<int>(brightest, *std::max_element(row, row + 3 * (right - left)));
  }
  return brightest;
}

int DecodedPng::Darkest(int left, int top, int right, int bottom) const {
  int darkest = 255;
  for (int y = top; y < bottom; ++y) {
    const auto row = rgb.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * width + left);
    darkest = std::min<int>(darkest, *std::min_element(row, row + 3 * (right - left)));
  }
  return darkest;
}

std::optional<DecodedPng> ReadPng(const std::filesystem::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  DecodedPng decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

}  // namespace voxloom::test
