#include "cli/picture/png_file.h"

#include <png.h>

#include <cstring>

namespace voxloom::picture {

std::string EncodePng(const RgbPicture& picture, std::vector<unsigned char>& bytes) {
  // libpng's simplified interface keeps its longjmp error handling inside the library, so no
  // C++ frame is ever jumped over.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width());
  image.height = static_cast<png_uint_32>(picture.Height());
  image.format = PNG_FORMAT_RGB;
  const auto stride = static_cast<png_int_32>(3 * picture.Width());
  // The first call only measures; the second fills the buffer of that length.
  png_alloc_size_t size = 0;
  bool written = png_image_write_to_memory(&image, nullptr, &size, 0, picture.Bytes().data(),
                                           stride, nullptr) != 0;
  if (written) {
    bytes.resize(size);
    written = png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.Bytes().data(),
                                        stride, nullptr) != 0;
    bytes.resize(size);
  }
  std::string reason = written ? "" : image.message;
  png_image_free(&image);
  return reason;
}

}  // namespace voxloom::picture
