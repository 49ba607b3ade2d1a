/*
 * Encodes pictures held in memory as PNG and TIFF files through libpng and libtiff. Both writers
 * turn samples held as doubles into raw bytes: the PNG one builds all rows up front, most
 * significant byte first, while the TIFF one gathers one strip or tile at a time in the machine's
 * own order and leaves any swapping to libtiff. The functions that return bytes write to a
 * temporary folder, read the file back, and give an empty string when the writer reports failure.
 */
#include "tests/support/image_files.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/support/test_files.h"

namespace voxloom::test {
namespace {

// Lets a unique_ptr close the file on each return path; unique_ptr does not call its deleter for a
// null pointer.
struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Appends value's bytes as the machine stores a Sample. The value must fit Sample, since
// converting a double outside an integer type's range is undefined.
template <class Sample>
void Append(std::vector<unsigned char>& bytes, double value) {
  const auto sample = static_cast<Sample>(value);
  unsigned char raw[sizeof(Sample)];
  std::memcpy(raw, &sample, sizeof sample);
  bytes.insert(bytes.end(), raw, raw + sizeof raw);
}

void AppendSample(std::vector<unsigned char>& bytes, SampleType type, double value) {
  switch (type) {
    case SampleType::kU8: return Append<std::uint8_t>(bytes, value);
    case SampleType::kU16: return Append<std::uint16_t>(bytes, value);
    case SampleType::kI16: return Append<std::int16_t>(bytes, value);
    case SampleType::kU32: return Append<std::uint32_t>(bytes, value);
    case SampleType::kI32: return Append<std::int32_t>(bytes, value);
    case SampleType::kF32: return Append<float>(bytes, value);
    case SampleType::kF64: return Append<double>(bytes, value);
  }
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const TestPicture& picture, int bitDepth,
              const char* unknownChunk) {
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    // Reached when either struct could not be made; libpng accepts a null png behind the pointer.
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Indexed by channels - 1, so a picture must have 1 to 4 channels.
  static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                         PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  // Rows in PNG's own byte order, most significant byte first.
  std::vector<unsigned char> bytes;
  for (const double value : picture.samples) {
    const auto sample = static_cast<unsigned>(value);
    // At 16 bits the sample 258 gives the bytes 1 and 2; at 8 bits only the low byte is stored.
    if (bitDepth == 16) bytes.push_back(static_cast<unsigned char>(sample >> 8));
    bytes.push_back(static_cast<unsigned char>(sample));
  }
  const std::size_t rowBytes =
      static_cast<std::size_t>(picture.width) * picture.channels * (bitDepth / 8);
  // libpng reports an error by jumping back here, where setjmp then returns non-zero. The file and
  // the row bytes are set up before this point, so the jump skips no destructor and the return
  // below releases them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, picture.width, picture.height, bitDepth,
               kColourTypes[picture.channels - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (unknownChunk != nullptr) {
    static constexpr png_byte kData[] = {1, 2, 3};
    // libpng takes four bytes of unknownChunk as the chunk's name and adds the length and checksum
    // itself. The call stands after png_write_info and before the first row to land ahead of the
    // image data.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(unknownChunk), kData, sizeof kData);
  }
  for (int row = 0; row < picture.height; ++row) {
    png_write_row(png, bytes.data() + static_cast<std::size_t>(row) * rowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushes while the file is still open, so that a failure to write buffered bytes shows in the
  // result; the deleter ignores what fclose returns.
  return std::fflush(file.get()) == 0;
}

bool WriteTiff(const std::filesystem::path& path, std::span<const TestPicture> pictures,
               const TiffLayout& layout) {
  // To libtiff the b and l in the mode name the file's byte order, big or little endian. It swaps
  // the samples itself when that differs from the machine's order.
  TIFF* tiff = TIFFOpen(path.c_str(), layout.bigEndian ? "wb" : "wl");
  if (tiff == nullptr) return false;
  bool ok = true;
  const auto bytesPerSample = static_cast<std::uint32_t>(SampleBytes(layout.type));
  const std::uint16_t format = IsRealSample(layout.type) ? SAMPLEFORMAT_IEEEFP
                               : layout.type == SampleType::kI16 || layout.type == SampleType::kI32
                                   ? SAMPLEFORMAT_INT
                                   : SAMPLEFORMAT_UINT;
  for (const TestPicture& picture : pictures) {
    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    const auto channels = static_cast<std::uint16_t>(picture.channels);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bytesPerSample * 8));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // With two or four channels the last one is alpha, which the photometric tag does not cover,
    // so it is declared as an extra sample.
    if (channels == 2 || channels == 4) {
      const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t{1}, &extra);
    }
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 layout.planesApart ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 layout.compressed ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    if (pictures.size() > 1) {
      TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      // The page number is the picture's position in the span, counted from 0: the second of three
      // pages gets 1 and 3.
      TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(&picture - pictures.data()),
                   static_cast<std::uint16_t>(pictures.size()));
    }
    // A strip is as wide as the page, so the x0 loop below runs once per strip. rowsPerStrip must
    // be above 0, because y0 advances by it.
    const std::uint32_t chunkWidth = layout.tiled ? 16 : width;
    const std::uint32_t chunkHeight = layout.tiled ? 16 : layout.rowsPerStrip;
    if (layout.tiled) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, chunkWidth);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, chunkHeight);
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, chunkHeight);
    }
    // Three channels give three passes of one sample per pixel when the planes are apart, and one
    // pass of three samples otherwise.
    const std::uint16_t planes = layout.planesApart ? channels : 1;
    const std::uint16_t perChunkPixel = layout.planesApart ? 1 : channels;
    for (std::uint16_t plane = 0; plane < planes && ok; ++plane) {
      for (std::uint32_t y0 = 0; y0 < height && ok; y0 += chunkHeight) {
        for (std::uint32_t x0 = 0; x0 < width && ok; x0 += chunkWidth) {
          // A tile is whole even at the page's edges (padded with zeros); a strip stops at the
          // last row.
          const std::uint32_t rows = layout.tiled ? chunkHeight : std::min(chunkHeight, height - y0);
          std::vector<unsigned char> bytes;
          for (std::uint32_t y = y0; y < y0 + rows; ++y) {
            for (std::uint32_t x = x0; x < x0 + chunkWidth; ++x) {
              for (std::uint16_t c = 0; c < perChunkPixel; ++c) {
                const std::uint16_t channel = layout.planesApart ? plane : c;
                // The picture stays interleaved even when the file's planes are apart. In a
                // picture 4 wide with 3 channels, channel 2 at x = 1, y = 2 is sample (2 * 4 + 1)
                // * 3 + 2 = 29.
                const double value =
                    x < width && y < height
                        ? picture.samples[(static_cast<std::size_t>(y) * width + x) * channels +
                                          channel]
                        : 0;
                AppendSample(bytes, layout.type, value);
              }
            }
          }
          const auto size = static_cast<tmsize_t>(bytes.size());
          // Both calls return the number of bytes taken, or -1 on failure. libtiff may swap the
          // buffer in place, so bytes is built afresh for each chunk.
          ok = layout.tiled
                   ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane),
                                          bytes.data(), size) == size
                   : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), bytes.data(),
                                           size) == size;
        }
      }
    }
    // Closes this page's directory, so that the fields set next belong to a new page.
    ok = ok && TIFFWriteDirectory(tiff) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

std::string PngBytes(const TestPicture& picture, int bitDepth) {
  const TemporaryFolder folder;
  const auto path = folder.Path() / "picture.png";
  return WritePng(path, picture, bitDepth) ? ReadText(path) : std::string();
}

std::string TiffBytes(std::span<const TestPicture> pictures, const TiffLayout& layout) {
  const TemporaryFolder folder;
  const auto path = folder.Path() / "pages.tif";
  return WriteTiff(path, pictures, layout) ? ReadText(path) : std::string();
}

}  // namespace voxloom::test
