#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/save/save.h"

namespace voxloom {

// A PNG file encoded whole in memory, so that its save knows its length before the first byte.
struct PngFile {
  bool ok = false;
  // Why the picture could not be encoded; empty when ok.
  std::string reason;
  std::vector<unsigned char> bytes;

  // The bytes for SaveFile; they are read from this file, which must outlive the save.
  FileContents Contents() const;
};

// Encodes an 8-bit RGB picture of width x height pixels, row 0 at the top, three bytes per
// pixel in rgb, as a PNG file. Fails when a size is not positive or rgb holds a different
// number of bytes.
PngFile EncodePng(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace voxloom
