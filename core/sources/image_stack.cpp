/*
 * Presents a list of PNG and TIFF files as one volume, each page a slice, in list order and then
 * page order. Open visits every file once, checks each page against slice 0 and against the wanted
 * channel, and records which file and page each slice comes from. ImageStackSource then decodes a
 * page when its slice is asked for, keeping one file open between reads. Since a file may be
 * reopened long after that first pass, Read repeats the checks before decoding. PutSlice picks the
 * channel or luma and turns the rows upside down. Failures travel as a kind and a reason, with the
 * slice number put in front where one slice is concerned.
 */
#include "core/sources/image_stack.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "core/detail/positioned_read.h"
#include "core/sources/detail/image_file.h"
#include "core/volume/volume.h"

namespace voxloom {
namespace detail {

// Reads errno when called, so it must come right after the call that failed, before anything else
// can change errno.
std::string FileErrorReason(const char* what) {
  return std::string("the file could not be ") + what + ": " + std::strerror(errno);
}

}  // namespace detail

namespace {

using detail::ImageFailure;
using detail::ImageFile;
using detail::ImagePage;
using detail::OpenedImageFile;

constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Looks at the first four bytes only: "II" means little-endian, so the version's low byte is
// start[2] and start[3] is 0; "MM" means big-endian, with the two the other way round.
bool IsTiffSignature(const std::array<unsigned char, 8>& start) noexcept {
  const bool little = start[0] == 'I' && start[1] == 'I' && start[3] == 0;
  const bool big = start[0] == 'M' && start[1] == 'M' && start[2] == 0;
  // 42 for classic TIFF, 43 for BigTIFF.
  return (little && (start[2] == 42 || start[2] == 43)) ||
         (big && (start[3] == 42 || start[3] == 43));
}

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Opens path as the format its first bytes name.
OpenedImageFile OpenImageFile(const std::filesystem::path& path) {
  OpenedImageFile opened;
  // Zeroed, so that the bytes a file shorter than eight does not supply compare as zeros.
  std::array<unsigned char, 8> start{};
  {
    // The inner block closes this handle before the format's reader opens the same path for
    // itself.
    const std::unique_ptr<std::FILE, CloseFile> file(detail::OpenToRead(path));
    if (!file) {
      opened.failure = {LoadFailure::kCannotOpen, detail::FileErrorReason("opened")};
      return opened;
    }
    const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
    // A short read alone is no failure: a tiny file goes on to the signature tests and is refused
    // there if it matches neither. The reason is built while the file is still open, so closing it
    // cannot disturb errno.
    if (got < start.size() && std::ferror(file.get())) {
      opened.failure = {LoadFailure::kCannotRead, detail::FileErrorReason("read")};
      return opened;
    }
  }
  if (start == kPngSignature) return detail::OpenPngFile(path);
  if (IsTiffSignature(start)) {
#if VOXLOOM_HAVE_TIFF
    return detail::OpenTiffFile(path);
#else
    opened.failure = {LoadFailure::kBadFormat,
                      "TIFF images cannot be read: this voxloom was built without libtiff"};
    return opened;
#endif
  }
  opened.failure = {LoadFailure::kBadFormat, "the file is neither a PNG nor a TIFF image"};
  return opened;
}

// z counts through the whole stack, not within one file.
std::string SliceReason(std::int64_t z, const std::string& reason) {
  return "slice " + std::to_string(z) + ": " + reason;
}

const char* SamplesWord(SampleType type) noexcept {
  switch (type) {
    case SampleType::kU8: return "8-bit samples";
    case SampleType::kU16: return "16-bit samples";
    case SampleType::kI16: return "signed 16-bit samples";
    case SampleType::kU32: return "32-bit samples";
    case SampleType::kI32: return "signed 32-bit samples";
    case SampleType::kF32: return "32-bit real samples";
    // kF64 leaves the switch for the return below, which also gives the function a value on every
    // path.
    case SampleType::kF64: break;
  }
  return "64-bit real samples";
}

std::string PixelsWord(const ImagePage& page) {
  return std::to_string(page.width) + " x " + std::to_string(page.height) + " pixels";
}

// Why a page cannot be slice z of a stack whose slice 0 is first; empty when it can.
std::string Mismatch(const ImagePage& page, const ImagePage& first) {
  if (page.width != first.width || page.height != first.height) {
    return PixelsWord(page) + " where slice 0 has " + PixelsWord(first);
  }
  if (page.type != first.type) {
    return std::string(SamplesWord(page.type)) + " where slice 0 has " + SamplesWord(first.type);
  }
  // The number of channels is not compared, so grey and colour pages of equal size and type may
  // share a stack; ChannelIndex is asked about each page for that reason.
  return {};
}

// Negative, so it cannot be mistaken for a real channel index, 0 to 3.
constexpr int kLuma = -1;

// The channel of a page's pixels that gives the samples (kLuma for the weighted three), or
// nothing with why.
std::optional<int> ChannelIndex(const ImagePage& page, std::optional<ImageChannel> channel,
                                std::string& why) {
  const bool colour = page.channels >= 3;
  const bool alpha = page.channels == 2 || page.channels == 4;
  // Comes before the grey case, since a grey page may lack alpha. Alpha is the last channel: index
  // 1 of 2, or 3 of 4.
  if (channel == ImageChannel::kAlpha) {
    if (alpha) return page.channels - 1;
    why = "the image has no alpha channel";
    return std::nullopt;
  }
  // A grey page gives its grey for r, g, b, luma or no choice at all.
  if (!colour) return 0;
  if (!channel) {
    why = "a colour image needs a channel to be read from: r, g, b, a or luma";
    return std::nullopt;
  }
  switch (*channel) {
    case ImageChannel::kRed: return 0;
    case ImageChannel::kGreen: return 1;
    case ImageChannel::kBlue: return 2;
    default: break;
  }
  return kLuma;
}

template <class Sample>
Sample Luma(const std::byte* pixel) noexcept {
  std::array<Sample, 3> rgb;
  std::memcpy(rgb.data(), pixel, sizeof rgb);
  const double luma = 0.2126 * static_cast<double>(rgb[0]) + 0.7152 * static_cast<double>(rgb[1]) +
                      0.0722 * static_cast<double>(rgb[2]);
  if constexpr (std::is_floating_point_v<Sample>) {
    return static_cast<Sample>(luma);
  } else {
    // The weights sum to 1, so the luma of whole samples lies within their type.
    return static_cast<Sample>(std::clamp(std::round(luma),
                                          static_cast<double>(std::numeric_limits<Sample>::min()),
                                          static_cast<double>(std::numeric_limits<Sample>::max())));
  }
}

// Copies one channel (or the luma) of a decoded page into slice, its top row to the slice's
// highest y.
template <class Sample>
void PutSlice(const ImagePage& page, int channel, std::span<const std::byte> pixels,
              std::span<std::byte> slice) {
  // pixels must hold height x width x channels samples and slice height x width; neither length is
  // checked here.
  const std::size_t width = static_cast<std::size_t>(page.width);
  const std::size_t pixelBytes = static_cast<std::size_t>(page.channels) * sizeof(Sample);
  for (std::size_t row = 0; row < static_cast<std::size_t>(page.height); ++row) {
    const std::byte* from = pixels.data() + row * width * pixelBytes;
    // With height 4, row 0 is written at y 3 and row 3 at y 0.
    std::byte* to = slice.data() + (static_cast<std::size_t>(page.height) - 1 - row) * width *
                                       sizeof(Sample);
    // Pixels of one channel lie side by side, so a whole row is copied at once; channel is 0 here,
    // as ChannelIndex gives for such pages.
    if (page.channels == 1) {
      std::memcpy(to, from, width * sizeof(Sample));
      continue;
    }
    for (std::size_t x = 0; x < width; ++x, from += pixelBytes, to += sizeof(Sample)) {
      if (channel == kLuma) {
        const Sample luma = Luma<Sample>(from);
        std::memcpy(to, &luma, sizeof luma);
      } else {
        std::memcpy(to, from + static_cast<std::size_t>(channel) * sizeof(Sample), sizeof(Sample));
      }
    }
  }
}

// Turns the page's run-time type into the Sample of the template above; kF64 is handled after the
// switch.
void PutSlice(const ImagePage& page, int channel, std::span<const std::byte> pixels,
              std::span<std::byte> slice) {
  switch (page.type) {
    case SampleType::kU8: return PutSlice<std::uint8_t>(page, channel, pixels, slice);
    case SampleType::kU16: return PutSlice<std::uint16_t>(page, channel, pixels, slice);
    case SampleType::kI16: return PutSlice<std::int16_t>(page, channel, pixels, slice);
    case SampleType::kU32: return PutSlice<std::uint32_t>(page, channel, pixels, slice);
    case SampleType::kI32: return PutSlice<std::int32_t>(page, channel, pixels, slice);
    case SampleType::kF32: return PutSlice<float>(page, channel, pixels, slice);
    case SampleType::kF64: break;
  }
  PutSlice<double>(page, channel, pixels, slice);
}

// Where a slice comes from.
struct SliceOrigin {
  // An index into the stack's file list, and below it the page within that file, from 0.
  std::size_t file = 0;
  std::int32_t page = 0;
};

class ImageStackSource final : public SampleSource {
 public:
  // open must be the reader of files[openIndex], because Read trusts the pair and does not open
  // that file again.
  ImageStackSource(std::vector<std::filesystem::path> files, std::vector<SliceOrigin> slices,
                   ImagePage first, std::optional<ImageChannel> channel, std::size_t openIndex,
                   std::unique_ptr<ImageFile> open)
      : files_(std::move(files)),
        slices_(std::move(slices)),
        first_(first),
        channel_(channel),
        openIndex_(openIndex),
        open_(std::move(open)) {}

  // The narrowing holds because Open refuses more slices than an int32 can count.
  std::array<std::int32_t, 3> Sizes() const noexcept override {
    return {first_.width, first_.height, static_cast<std::int32_t>(slices_.size())};
  }
  SampleType Type() const noexcept override { return first_.type; }

  // z must lie within Sizes()[2], as Read indexes slices_ with it unchecked. Running out of memory
  // becomes a failure instead of an exception.
  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) override {
    try {
      ImageFailure why;
      if (Read(z, slice, why)) return true;
      failure.failure = why.kind;
      failure.reason = SliceReason(z, why.reason);
    } catch (const std::bad_alloc&) {
      failure.failure = LoadFailure::kNoMemory;
      failure.reason = SliceReason(z, "out of memory");
    }
    return false;
  }

 private:
  bool Read(std::int32_t z, std::span<std::byte> slice, ImageFailure& failure) {
    const SliceOrigin origin = slices_[static_cast<std::size_t>(z)];
    // Slices of the same file reuse the open reader, so reading in z order opens each file once
    // per pass, while jumping between files reopens one at each jump.
    if (openIndex_ != origin.file || !open_) {
      // The old file is closed before the next is opened. If that opening fails, open_ stays
      // empty, and the next read tries again even when openIndex_ matches.
      open_.reset();
      OpenedImageFile opened = OpenImageFile(files_[origin.file]);
      if (!opened.file) {
        failure = opened.failure;
        return false;
      }
      open_ = std::move(opened.file);
      openIndex_ = origin.file;
    }
    const std::span<const ImagePage> pages = open_->Pages();
    std::string why;
    // The page count is tested first, as it guards the indexing that follows.
    if (static_cast<std::size_t>(origin.page) >= pages.size() ||
        !Mismatch(pages[static_cast<std::size_t>(origin.page)], first_).empty()) {
      failure = {LoadFailure::kBadFormat, "the image changed since the stack was opened"};
      return false;
    }
    const ImagePage& page = pages[static_cast<std::size_t>(origin.page)];
    // Asked again for this page, since the index depends on its own channel count: alpha is 1 in
    // one page and 3 in another.
    const std::optional<int> channel = ChannelIndex(page, channel_, why);
    if (!channel) {
      failure = {LoadFailure::kBadFormat, why};
      return false;
    }
    if (!open_->ReadPage(origin.page, pixels_, failure)) return false;
    PutSlice(page, *channel, pixels_, slice);
    return true;
  }

  std::vector<std::filesystem::path> files_;
  std::vector<SliceOrigin> slices_;
  // The layout of slice 0, which gives the volume its width, height and type.
  ImagePage first_;
  std::optional<ImageChannel> channel_;
  // Means something only while open_ holds a file.
  std::size_t openIndex_ = 0;
  std::unique_ptr<ImageFile> open_;
  // The decoded page, kept between reads so that its memory can be reused.
  std::vector<std::byte> pixels_;
};

OpenedImageStack Open(std::span<const std::filesystem::path> files,
                      std::optional<ImageChannel> channel) {
  OpenedImageStack stack;
  LoadResult& outcome = stack.opened.outcome;
  if (files.empty()) {
    outcome.failure = LoadFailure::kCannotOpen;
    outcome.reason = "no images to read";
    return stack;
  }
  std::vector<SliceOrigin> slices;
  ImagePage first;
  std::unique_ptr<ImageFile> open;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const auto z0 = static_cast<std::int64_t>(slices.size());
    OpenedImageFile opened = OpenImageFile(files[index]);
    if (!opened.file) {
      outcome.failure = opened.failure.kind;
      // A file's failure names its own page; adding the slices before it gives the stack's number.
      // After files of 1 and 3 pages, page 2 of the next is slice 6.
      outcome.reason = SliceReason(z0 + opened.failure.page, opened.failure.reason);
      return stack;
    }
    const std::span<const ImagePage> pages = opened.file->Pages();
    for (std::size_t page = 0; page < pages.size(); ++page) {
      const std::int64_t z = z0 + static_cast<std::int64_t>(page);
      // Slice 0 sets the layout and so matches itself, but still goes through the channel check.
      if (z == 0) first = pages[page];
      std::string why = Mismatch(pages[page], first);
      // The index is dropped here; only whether why gets filled matters.
      if (why.empty()) ChannelIndex(pages[page], channel, why);
      if (!why.empty()) {
        outcome.failure = LoadFailure::kBadFormat;
        outcome.reason = SliceReason(z, why);
        return stack;
      }
      slices.push_back({index, static_cast<std::int32_t>(page)});
    }
    // Tested after each file, before the count is narrowed to 32 bits below.
    if (slices.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      outcome.failure = LoadFailure::kBadSize;
      outcome.reason = "the stack holds more slices than a volume can";
      return stack;
    }
    stack.slicesPerFile.push_back(static_cast<std::int32_t>(pages.size()));
    // The last file stays open for the first read that needs it.
    open = std::move(opened.file);
  }
  const auto count = static_cast<std::int32_t>(slices.size());
  const std::optional<std::size_t> cells = CountCells(first.width, first.height, count);
  if (!cells || *cells > kMaxCells) {
    outcome.failure = LoadFailure::kBadSize;
    outcome.reason = GridCannotBeHeld(first.width, first.height, count);
    return stack;
  }
  // The source is made last, so every earlier return leaves it empty. The list is copied, as the
  // span belongs to the caller, and files.size() - 1 is the file that open still holds.
  stack.opened.source = std::make_unique<ImageStackSource>(
      std::vector<std::filesystem::path>(files.begin(), files.end()), std::move(slices), first,
      channel, files.size() - 1, std::move(open));
  outcome.failure = LoadFailure::kNone;
  return stack;
}

}  // namespace

// Judges by the extension in any case, so "A.TIFF" passes; OpenImageFile goes by content instead.
bool IsImageFileName(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".tif" || extension == ".tiff";
}

// Adds up the counts until they pass z. With counts 1, 3, 2, slice 3 gives file 1, since 3 < 1 +
// 3; slice 6 is past the end and gives 3, the number of files.
std::size_t FileOfSlice(std::span<const std::int32_t> slicesPerFile, std::int32_t z) noexcept {
  std::int64_t end = 0;
  for (std::size_t file = 0; file < slicesPerFile.size(); ++file) {
    end += slicesPerFile[file];
    if (z < end) return file;
  }
  return slicesPerFile.size();
}

OpenedImageStack OpenImageStack(std::span<const std::filesystem::path> files,
                                std::optional<ImageChannel> channel) {
  try {
    return Open(files, channel);
  } catch (const std::bad_alloc&) {
    // A fresh result, so nothing of the half-built stack reaches the caller.
    OpenedImageStack stack;
    stack.opened.outcome.failure = LoadFailure::kNoMemory;
    stack.opened.outcome.reason = "out of memory";
    return stack;
  }
}

#if !VOXLOOM_HAVE_TIFF
std::optional<std::string> TiffLibraryVersion() { return std::nullopt; }
#endif

}  // namespace voxloom
