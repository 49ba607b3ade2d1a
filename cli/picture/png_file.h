#pragma once

#include <string>
#include <vector>

#include "cli/picture/rgb_picture.h"

namespace voxloom::picture {

// Encodes the picture as an 8-bit RGB PNG into bytes, so that the file can be saved whole
// with its length known. Returns the reason on failure, empty on success.
std::string EncodePng(const RgbPicture& picture, std::vector<unsigned char>& bytes);

}  // namespace voxloom::picture
