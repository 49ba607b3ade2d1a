#include "cli/picture/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace voxloom::picture {

std::string WritePng(std::FILE* stream, const RgbPicture& picture) {
  // libpng's simplified interface keeps its longjmp error handling inside the library, so no
  // C++ frame is ever jumped over.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width());
  image.height = static_cast<png_uint_32>(picture.Height());
  image.format = PNG_FORMAT_RGB;
  const int written = png_image_write_to_stdio(&image, stream, 0, picture.Bytes().data(),
                                               3 * picture.Width(), nullptr);
  std::string reason;
  // A failed write says only "Write Error"; the system's reason is more use.
  if (written == 0) reason = std::ferror(stream) ? std::strerror(errno) : image.message;
  png_image_free(&image);
  return reason;
}

}  // namespace voxloom::picture
