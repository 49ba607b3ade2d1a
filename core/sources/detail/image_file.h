#pragma once

// The image files an image stack reads: each format's reader opens one file, tells the layout
// of its pages (one for a PNG, each directory of a TIFF) and decodes a page at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/sources/sample_source.h"
#include "core/text/load_result.h"

namespace voxloom::detail {

// How one page stores its pixels.
struct ImagePage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // 1 grey, 2 grey and alpha, 3 red, green and blue, 4 those and alpha.
  int channels = 1;
  SampleType type = SampleType::kU8;

  bool operator==(const ImagePage&) const = default;
};

// Why a file or one of its pages could not be read.
struct ImageFailure {
  LoadFailure kind = LoadFailure::kNone;
  std::string reason;
  // The page of the file it concerns.
  std::int32_t page = 0;
};

// One image file, opened with the layout of every page known. At most one file of a stack is
// open at a time, so that a stack of thousands of slices holds one file handle.
class ImageFile {
 public:
  virtual ~ImageFile() = default;

  virtual std::span<const ImagePage> Pages() const noexcept = 0;

  // Decodes page (0 <= page < Pages().size()) into samples, resized to width x height x
  // channels samples of its type, channels interleaved, row 0 the top of the picture, each
  // sample in the machine's byte order. Returns false with the kind and reason on failure,
  // samples then holding nothing of use. No exception escapes.
  virtual bool ReadPage(std::int32_t page, std::vector<std::byte>& samples,
                        ImageFailure& failure) = 0;
};

// What a format's Open gives: the file, or why there is none (kCannotOpen, kCannotRead,
// kBadFormat, kNoMemory).
struct OpenedImageFile {
  std::unique_ptr<ImageFile> file;
  ImageFailure failure;
};

OpenedImageFile OpenPngFile(const std::filesystem::path& path);
#if VOXLOOM_HAVE_TIFF
OpenedImageFile OpenTiffFile(const std::filesystem::path& path);
#endif

// "the file could not be opened: " or "the file could not be read: " and the system's reason
// for errno's present value.
std::string FileErrorReason(const char* what);

}  // namespace voxloom::detail
