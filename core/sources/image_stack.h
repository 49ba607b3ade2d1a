#pragma once

// Image stacks: PNG and TIFF files read as one volume, each image (each page of a multi-page
// TIFF) one z slice, the first file's first image at z = 0.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sources/sample_source.h"

namespace voxloom {

// Which channel of a colour image gives the samples. Luma weighs red, green and blue as
// Rec. 709 does (0.2126, 0.7152, 0.0722), rounded to the nearest whole sample. A grey image
// gives its grey for every channel but alpha.
enum class ImageChannel : std::uint8_t { kRed, kGreen, kBlue, kAlpha, kLuma };

// The name users give the channel: "r", "g", "b", "a" or "luma".
constexpr const char* ImageChannelName(ImageChannel channel) noexcept {
  switch (channel) {
    case ImageChannel::kRed: return "r";
    case ImageChannel::kGreen: return "g";
    case ImageChannel::kBlue: return "b";
    case ImageChannel::kAlpha: return "a";
    case ImageChannel::kLuma: break;
  }
  return "luma";
}

// True when the name ends in .png, .tif or .tiff in any case: the files of a folder that make
// its stack.
bool IsImageFileName(const std::filesystem::path& name);

// What OpenImageStack gives.
struct OpenedImageStack {
  OpenedSource opened;
  // How many slices each file holds (1 for a PNG, its pages for a TIFF), for the files opened
  // before a failure or all of them, so that a slice's number can be told as its file.
  std::vector<std::int32_t> slicesPerFile;
};

// The index among the files of the one holding slice z, given slicesPerFile; slicesPerFile's
// size when z lies beyond them.
std::size_t FileOfSlice(std::span<const std::int32_t> slicesPerFile, std::int32_t z) noexcept;

// Opens files, in the order given, as one stack: each file is told a PNG or a TIFF by its
// first bytes, whatever its name. Every slice's layout is read before any samples: slices of
// other sizes or sample types than slice 0 are refused, as are colour images without a
// channel and a channel an image lacks, every reason starting with the slice's number ("slice
// 12: ..."). Samples are 8 or 16-bit for a PNG; a TIFF's are what it stores. Row 0 of an image
// is its top, so it becomes the slice's highest y. The source holds one file open at a time.
// An empty list is refused (kCannotOpen). No exception escapes.
OpenedImageStack OpenImageStack(std::span<const std::filesystem::path> files,
                                std::optional<ImageChannel> channel);

// The version of libtiff that reads TIFF images, "libtiff 4.5.0"; nothing in a build without
// it, which refuses them.
std::optional<std::string> TiffLibraryVersion();

}  // namespace voxloom
