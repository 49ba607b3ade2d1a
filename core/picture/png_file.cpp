#include "core/picture/png_file.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace voxloom::detail {
namespace {

// The encoder asserts rather than fails when its buffers cannot grow, so an allocation that
// fails throws instead, to be caught below; what it held by then is left to the process's end.
void* GrowPngBuffer(void* buffer, std::size_t size) {
  void* grown = std::realloc(buffer, size);
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}

}  // namespace
}  // namespace voxloom::detail

// One implementation of the header's functions, private to this file, and no stdio: the
// bytes go to memory and reach their file through SaveFile.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STBIW_MALLOC(size) voxloom::detail::GrowPngBuffer(nullptr, size)
#define STBIW_REALLOC(buffer, size) voxloom::detail::GrowPngBuffer(buffer, size)
#define STBIW_FREE(buffer) std::free(buffer)
#include <stb/stb_image_write.h>

namespace voxloom {

FileContents PngFile::Contents() const {
  return {bytes.size(), [this](std::FILE* stream) {
            return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
          }};
}

PngFile EncodePng(int width, int height, std::span<const std::uint8_t> rgb) {
  PngFile png;
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    png.reason = "the picture's pixels do not match its size";
    return png;
  }
  try {
    int length = 0;
    const std::unique_ptr<unsigned char, decltype(&std::free)> encoded(
        stbi_write_png_to_mem(rgb.data(), 3 * width, width, height, 3, &length), &std::free);
    if (encoded) {
      png.bytes.assign(encoded.get(), encoded.get() + length);
      png.ok = true;
    }
  } catch (const std::bad_alloc&) {
    png.bytes.clear();
  }
  if (!png.ok) png.reason = "not enough memory to encode the picture as PNG";
  return png;
}

}  // namespace voxloom
