#pragma once

#include <cstdio>
#include <string>

#include "cli/picture/rgb_picture.h"

namespace voxloom::picture {

// Encodes the picture as an 8-bit RGB PNG onto an open stream, which is left open and not
// flushed. Returns the reason on failure, empty on success; the stream may then hold part of a
// file.
std::string WritePng(std::FILE* stream, const RgbPicture& picture);

}  // namespace voxloom::picture
