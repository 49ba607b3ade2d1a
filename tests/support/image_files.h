#pragma once

// Image files for the stack tests, written with each format's own library (libpng, libtiff).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/sources/sample_source.h"

namespace voxloom::test {

// A picture of width x height pixels of `channels` samples each (1 grey, 2 grey and alpha, 3
// RGB, 4 RGBA), interleaved, row 0 the top, every sample as a number the file's type holds.
struct TestPicture {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<double> samples;

  // A grey picture whose sample at column x, row y (from the top) is value(x, y).
  template <class Value>
  static TestPicture Grey(int width, int height, Value value) {
    TestPicture picture{width, height, 1, {}};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture.samples.push_back(value(x, y));
    }
    return picture;
  }
};

// Writes picture as a PNG of bitDepth (8 or 16) bits per sample, with a chunk of four bytes
// named unknownChunk before the image data when one is given; false when libpng fails.
bool WritePng(const std::filesystem::path& path, const TestPicture& picture, int bitDepth,
              const char* unknownChunk = nullptr);

// How WriteTiff lays out its pages.
struct TiffLayout {
  SampleType type = SampleType::kU8;
  // Tiles of 16 x 16 pixels instead of strips of rowsPerStrip rows.
  bool tiled = false;
  std::uint32_t rowsPerStrip = 3;
  // Each channel in a plane of its own rather than interleaved.
  bool planesApart = false;
  // Deflate instead of no compression.
  bool compressed = false;
  // Most significant byte first, whatever the machine's order.
  bool bigEndian = false;
};

// Writes pictures as the pages of one TIFF; false when libtiff fails.
bool WriteTiff(const std::filesystem::path& path, std::span<const TestPicture> pictures,
               const TiffLayout& layout = {});

// The bytes of such files, for tables of cases that give files as their contents; empty when
// the library fails.
std::string PngBytes(const TestPicture& picture, int bitDepth);
std::string TiffBytes(std::span<const TestPicture> pictures, const TiffLayout& layout = {});

}  // namespace voxloom::test
