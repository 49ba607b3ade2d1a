// TIFF slices through libtiff: every page of a file, in strips or tiles, planes interleaved or
// apart, decoded one strip or tile at a time into the page's samples.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <tiffio.h>

#include "core/sources/detail/image_file.h"

namespace voxloom::detail {
namespace {

// libtiff's own allocations for one file (tag arrays, codec state) stay below this, so that a
// damaged directory cannot claim gigabytes; the samples are held in buffers of ours.
constexpr tmsize_t kLibtiffAllocationCap = tmsize_t{256} << 20;

// The sample type of a page's bits and format, or why none fits.
std::optional<SampleType> TypeOf(std::uint16_t bits, std::uint16_t format, std::string& why) {
  // A pair that no inner test accepts falls through to the message below, so 8-bit samples marked
  // SAMPLEFORMAT_INT end as "8-bit signed whole-number samples cannot be read ...". why is written
  // on that path alone.
  if (format == SAMPLEFORMAT_UINT) {
    if (bits == 8) return SampleType::kU8;
    if (bits == 16) return SampleType::kU16;
    if (bits == 32) return SampleType::kU32;
  } else if (format == SAMPLEFORMAT_INT) {
    if (bits == 16) return SampleType::kI16;
    if (bits == 32) return SampleType::kI32;
  } else if (format == SAMPLEFORMAT_IEEEFP) {
    if (bits == 32) return SampleType::kF32;
    if (bits == 64) return SampleType::kF64;
  }
  const char* kind = format == SAMPLEFORMAT_INT      ? "signed whole-number"
                     : format == SAMPLEFORMAT_IEEEFP ? "real"
                     : format == SAMPLEFORMAT_UINT   ? "whole-number"
                                                     : "complex or untyped";
  why = std::to_string(bits) + "-bit " + kind +
        " samples cannot be read (8, 16 and 32-bit whole numbers, 16 and 32-bit signed ones, "
        "and 32 and 64-bit reals can)";
  return std::nullopt;
}

// Holds one libtiff handle from Open until destruction. Open must succeed before ReadPage is
// called; after that pages may be read in any order. The object must stay at one address while the
// handle lives, since libtiff keeps a pointer to it for KeepError.
class TiffFile final : public ImageFile {
 public:
  // tiff_ is still null when TIFFOpenExt failed. The members outlive this body, so KeepError can
  // still use name_ and error_ if closing reports an error.
  ~TiffFile() override {
    if (tiff_ != nullptr) TIFFClose(tiff_);
  }

  // Opens path and reads the layout of every page; false with failure set when it cannot.
  bool Open(const std::filesystem::path& path, ImageFailure& failure) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
      failure = {LoadFailure::kNoMemory, "out of memory"};
      return false;
    }
    // The handlers belong to this one handle, so messages about two open files cannot mix in
    // error_.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffFile::KeepError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffFile::IgnoreWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLibtiffAllocationCap);
    // Set before the open call, because KeepError already needs the name for errors raised while
    // the header and first directory are read.
    name_ = path.string();
    // "m": read, never map, so that a file of gigabytes is never mapped whole.
    tiff_ = TIFFOpenExt(path.c_str(), "rm", options);
    // libtiff has copied the options into the handle by now, so they are freed whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr) {
      failure = {LoadFailure::kBadFormat, "the TIFF image cannot be opened: " + TakeError()};
      return false;
    }
    // Opening has already read the first directory, so the body runs before the first
    // TIFFReadDirectory; a plain while loop would skip page 0.
    do {
      std::string why;
      const std::optional<ImagePage> page = ReadLayout(why);
      if (!page) {
        failure = {LoadFailure::kBadFormat, why, static_cast<std::int32_t>(pages_.size())};
        return false;
      }
      pages_.push_back(*page);
      // pages_ and offsets_ grow together, so entry i of both describes page i, and ReadPage can
      // jump straight to a directory without walking the chain again.
      offsets_.push_back(TIFFCurrentDirOffset(tiff_));
      // Page numbers are handed around as int32, in ReadPage and in failures, so the count has to
      // fit one.
      if (pages_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        failure = {LoadFailure::kBadFormat, "the TIFF file holds too many pages"};
        return false;
      }
      // TIFFReadDirectory returns 0 both after the last page and on a damaged directory. Clearing
      // error_ first lets the test after the loop tell them apart: text in it means damage.
      error_.clear();
    } while (TIFFReadDirectory(tiff_));
    if (!error_.empty()) {
      // The size is the index of the page that could not be read: after three good pages, 0 to 2,
      // the failure names page 3.
      failure = {LoadFailure::kBadFormat, TakeError(), static_cast<std::int32_t>(pages_.size())};
      return false;
    }
    return true;
  }

  std::span<const ImagePage> Pages() const noexcept override { return pages_; }

  bool ReadPage(std::int32_t page, std::vector<std::byte>& samples,
                ImageFailure& failure) override {
    // page is not checked here; the caller must pass an index within Pages().
    const std::size_t index = static_cast<std::size_t>(page);
    error_.clear();
    if (!TIFFSetSubDirectory(tiff_, offsets_[index])) {
      failure = {LoadFailure::kBadFormat, TakeError(), page};
      return false;
    }
    const ImagePage& layout = pages_[index];
    const std::size_t sampleBytes = SampleBytes(layout.type);
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.channels) * sampleBytes;
    // The sizes are widened before multiplying, so the product is not formed in 32 bits. A 640 x
    // 480 RGB page of 16-bit samples has 6 bytes per pixel and takes 1,843,200 bytes.
    try {
      samples.resize(static_cast<std::size_t>(layout.width) *
                     static_cast<std::size_t>(layout.height) * pixelBytes);
    } catch (const std::bad_alloc&) {
      failure = {LoadFailure::kNoMemory, "out of memory"};
      return false;
    }
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    // Planes kept apart give one sample per pixel in each strip or tile, plane after plane.
    const bool apart = planar == PLANARCONFIG_SEPARATE && layout.channels > 1;
    // For 16-bit RGB kept apart this gives 3 planes of 2-byte pixels; interleaved, it gives one
    // pass with 6-byte pixels. A single channel counts as interleaved, since both arrangements are
    // then the same.
    const int planes = apart ? layout.channels : 1;
    const std::size_t chunkPixelBytes = apart ? sampleBytes : pixelBytes;

    // A strip spans the whole page width, so for strips the x loop below runs once per row of
    // chunks; tiles replace this value.
    std::uint32_t chunkWidth = static_cast<std::uint32_t>(layout.width);
    std::uint32_t chunkHeight = 0;
    const bool tiled = TIFFIsTiled(tiff_) != 0;
    if (tiled) {
      TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &chunkWidth);
      TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &chunkHeight);
    } else {
      TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &chunkHeight);
      // A file without the tag gets libtiff's default, the largest 32-bit number, meaning one
      // strip for the whole page. Unclamped, it would fail the size check below.
      chunkHeight = std::min(chunkHeight, static_cast<std::uint32_t>(layout.height));
    }
    // A zero here would make the division below divide by zero and keep the loops from advancing.
    if (chunkWidth == 0 || chunkHeight == 0) {
      failure = {LoadFailure::kBadFormat, "its strips or tiles have no size", page};
      return false;
    }
    const tmsize_t chunkSize = tiled ? TIFFTileSize(tiff_) : TIFFStripSize(tiff_);
    const std::size_t chunkRowBytes = chunkWidth * chunkPixelBytes;
    // Makes sure libtiff's chunk holds every row the copy loop will index. Dividing avoids an
    // overflowing product: a 256 x 256 tile of 3-byte pixels has 768-byte rows, and 196,608 / 768
    // is 256, just enough.
    if (chunkSize <= 0 || static_cast<std::size_t>(chunkSize) / chunkRowBytes < chunkHeight) {
      failure = {LoadFailure::kBadFormat, "its strips or tiles have no size", page};
      return false;
    }
    try {
      // The buffer is a member, so its memory is reused from page to page.
      chunk_.resize(static_cast<std::size_t>(chunkSize));
    } catch (const std::bad_alloc&) {
      failure = {LoadFailure::kNoMemory, "out of memory"};
      return false;
    }

    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * pixelBytes;
    for (int plane = 0; plane < planes; ++plane) {
      for (std::uint32_t y0 = 0; y0 < static_cast<std::uint32_t>(layout.height);
           y0 += chunkHeight) {
        for (std::uint32_t x0 = 0; x0 < static_cast<std::uint32_t>(layout.width);
             x0 += chunkWidth) {
          const tmsize_t got =
              tiled ? TIFFReadEncodedTile(tiff_,
                                          TIFFComputeTile(tiff_, x0, y0, 0,
                                                          static_cast<std::uint16_t>(plane)),
                                          chunk_.data(), chunkSize)
                    : TIFFReadEncodedStrip(tiff_,
                                           TIFFComputeStrip(tiff_, y0,
                                                            static_cast<std::uint16_t>(plane)),
                                           chunk_.data(), chunkSize);
          // Chunks at the right and bottom edges may reach past the page, and just the part inside
          // is copied. With a width of 300 and tiles of 256, the second tile gives 44 columns.
          const std::uint32_t rows =
              std::min(chunkHeight, static_cast<std::uint32_t>(layout.height) - y0);
          const std::uint32_t columns =
              std::min(chunkWidth, static_cast<std::uint32_t>(layout.width) - x0);
          // A strip holds only the rows left at the page's foot; a tile always holds all.
          const std::size_t needed = tiled ? static_cast<std::size_t>(chunkSize)
                                           : rows * chunkRowBytes;
          // A negative count is libtiff's failure; a short one would leave bytes of the previous
          // chunk in chunk_, which would be copied as if they were samples. For 100 rows in strips
          // of 32, the last strip needs 4 rows.
          if (got < 0 || static_cast<std::size_t>(got) < needed) {
            const std::string why = error_.empty() ? "a strip or tile ends early" : TakeError();
            failure = {LoadFailure::kBadFormat, why, page};
            return false;
          }
          for (std::uint32_t row = 0; row < rows; ++row) {
            const std::byte* from = chunk_.data() + row * chunkRowBytes;
            // Source rows are chunkRowBytes apart, target rows rowBytes apart. On an 8-bit grey
            // page 300 wide, row 2 of the tile at (256, 256) lands at 258 * 300 + 256 = 77,656.
            std::byte* to = samples.data() + (y0 + row) * rowBytes + x0 * pixelBytes;
            if (!apart) {
              std::memcpy(to, from, columns * pixelBytes);
              continue;
            }
            // Interleaves the planes: each pass fills one sample of every pixel and leaves the
            // others alone. Plane 2 of 16-bit RGB writes at bytes 4, 10, 16 and so on of a row.
            to += static_cast<std::size_t>(plane) * sampleBytes;
            for (std::uint32_t x = 0; x < columns; ++x) {
              std::memcpy(to + x * pixelBytes, from + x * sampleBytes, sampleBytes);
            }
          }
        }
      }
    }
    return true;
  }

 private:
  // Called by libtiff while one of its functions runs. Returning 1 tells it that the message is
  // dealt with, so its global handler prints nothing.
  static int KeepError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* self = static_cast<TiffFile*>(user);
    char text[512];
    // Longer messages are cut to 511 characters and stay terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    // The first error says why; later ones tend to be its consequences.
    if (!self->error_.empty()) return 1;
    // libtiff leads many messages with the file's name, which the caller shows its own way.
    std::string_view message = text;
    const std::string lead = self->name_ + ": ";
    if (message.starts_with(lead)) message.remove_prefix(lead.size());
    // Copies the text, as message points into the local buffer.
    self->error_ = message;
    return 1;
  }
  static int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

  // Emptying error_ matters as much as returning it: KeepError ignores new messages while an old
  // one is kept.
  std::string TakeError() {
    std::string error = error_.empty() ? std::string("libtiff gave no reason") : error_;
    error_.clear();
    return error;
  }

  // The present directory's layout, or nothing with why.
  std::optional<ImagePage> ReadLayout(std::string& why) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0) {
      why = "the image has no width or height";
      return std::nullopt;
    }
    // ImagePage stores both sizes as int32, and ReadPage casts them back to unsigned, so larger
    // values are refused before any cast.
    constexpr auto kLargest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (width > kLargest || height > kLargest) {
      why = std::to_string(width) + " x " + std::to_string(height) + " pixels are too many";
      return std::nullopt;
    }
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t perPixel = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
    // This tag has no default in libtiff, so a page without it keeps the value set above and
    // counts as grey.
    TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
    const std::optional<SampleType> type = TypeOf(bits, format, why);
    if (!type) return std::nullopt;
    if (!TIFFIsCODECConfigured(compression)) {
      why = "its compression (scheme " + std::to_string(compression) + ") cannot be decoded";
      return std::nullopt;
    }
    // Both grey senses are accepted, and ReadPage copies their samples as stored.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool colour = photometric == PHOTOMETRIC_RGB;
    // The channel count is therefore 1 to 4. Palette images and other colour models stop here,
    // even with a fitting number of samples.
    if (!(grey && (perPixel == 1 || perPixel == 2)) && !(colour && (perPixel == 3 || perPixel == 4))) {
      why = "only grey (with or without alpha) and RGB(A) images can be read; this one has " +
            std::to_string(perPixel) + " samples per pixel of colour model " +
            std::to_string(photometric);
      return std::nullopt;
    }
    return ImagePage{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                     perPixel, *type};
  }

  TIFF* tiff_ = nullptr;
  std::vector<ImagePage> pages_;
  std::vector<toff_t> offsets_;
  std::vector<std::byte> chunk_;
  std::string name_;
  std::string error_;
};

}  // namespace

OpenedImageFile OpenTiffFile(const std::filesystem::path& path) {
  OpenedImageFile opened;
  try {
    auto file = std::make_unique<TiffFile>();
    // On failure file goes out of scope and closes the handle, and opened.file stays null with the
    // reason in failure.
    if (file->Open(path, opened.failure)) {
      opened.file = std::move(file);
      opened.failure = {};
    }
  } catch (const std::bad_alloc&) {
    opened.failure = {LoadFailure::kNoMemory, "out of memory"};
  }
  return opened;
}

}  // namespace voxloom::detail

namespace voxloom {

std::optional<std::string> TiffLibraryVersion() {
  // "LIBTIFF, Version 4.5.0" and the copyright lines after it.
  const std::string_view text = TIFFGetVersion();
  // For the text above, the 8 characters of "Version " are skipped and the line is cut at its end,
  // giving "libtiff 4.5.0". Without a line break find returns npos, and substr takes all the rest.
  const std::size_t from = text.find("Version ");
  if (from == std::string_view::npos) return "libtiff";
  const std::string_view rest = text.substr(from + 8);
  return "libtiff " + std::string(rest.substr(0, rest.find('\n')));
}

}  // namespace voxloom
