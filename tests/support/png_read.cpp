/*
 * Decodes a PNG with libpng's simplified interface in two steps: the header gives the sizes, then
 * the pixels fill a buffer made to fit.
 */
#include "tests/support/png_read.h"

#include <png.h>

#include <cstring>

namespace voxloom::test {

std::optional<Image> ReadPng(const std::filesystem::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE, which depends on it: three bytes per pixel here.
  png.format = PNG_FORMAT_RGB;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

}  // namespace voxloom::test
