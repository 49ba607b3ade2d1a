#pragma once

#include <filesystem>
#include <optional>

#include "tests/support/rgb_image.h"

namespace voxloom::test {

// Decodes the PNG at path with libpng into 8-bit RGB; nothing when it is not a PNG libpng can
// read.
std::optional<Image> ReadPng(const std::filesystem::path& path);

}  // namespace voxloom::test
