// PNG slices, decoded by stb_image, which needs no library beside it on any platform.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/detail/positioned_read.h"
#include "core/sources/detail/image_file.h"

namespace voxloom::detail {
namespace {

// stb's allocations go through these, so that running out of memory is told apart from a
// damaged image without stb's failure strings.
thread_local bool stbOutOfMemory = false;

void* StbAllocate(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) stbOutOfMemory = true;
  return block;
}

void* StbReallocate(void* block, std::size_t bytes) {
  void* moved = std::realloc(block, bytes);
  if (moved == nullptr) stbOutOfMemory = true;
  return moved;
}

}  // namespace
}  // namespace voxloom::detail

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// stb writes the name of an unknown chunk into one static buffer shared by every thread, so
// its failure strings are left out and the reasons found by ChunkProblem instead.
#define STBI_NO_FAILURE_STRINGS
#define STBI_MALLOC(bytes) ::voxloom::detail::StbAllocate(bytes)
#define STBI_REALLOC(block, bytes) ::voxloom::detail::StbReallocate(block, bytes)
#define STBI_FREE(block) std::free(block)
#include <stb/stb_image.h>

namespace voxloom::detail {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

const ImageFailure kTruncated{LoadFailure::kBadFormat, "the PNG image ends early: it is truncated"};

ImageFailure Damaged(std::string why) {
  return {LoadFailure::kBadFormat, "the PNG image is damaged: " + std::move(why)};
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// What a walk of the chunks finds wrong, or nothing. It runs before stb, which sizes its buffer
// from the length a chunk states before reading it (a file of a few hundred bytes could
// otherwise have it reserve gigabytes), and names what stb refuses. What cannot be looked at is
// left to stb.
std::optional<ImageFailure> ChunkProblem(std::FILE* file) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static constexpr std::uint32_t kLargest = 1u << 24;  // stb's limit on a width or height
  static constexpr std::array<std::string_view, 5> kKnownCritical = {"IHDR", "PLTE", "IDAT",
                                                                      "IEND", "CgBI"};
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const auto readAt = [file](std::uint64_t at, unsigned char* bytes, std::size_t count) {
    return std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 &&
           std::fread(bytes, 1, count, file) == count;
  };
  unsigned char head[8];
  if (!readAt(0, head, sizeof head)) return std::nullopt;
  if (std::memcmp(head, kSignature, sizeof head) != 0) return Damaged("its signature is wrong");
  // After the signature, each chunk is its length, type, data and CRC.
  for (std::uint64_t at = 8; at + sizeof head <= size;) {
    if (!readAt(at, head, sizeof head)) return std::nullopt;
    const std::uint64_t length = BigEndian32(head);
    const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (at == 8 && (type != "IHDR" || length != 13)) {
      return Damaged("it does not begin with its header");
    }
    if (at + 12 + length > size) return kTruncated;
    if (at == 8) {
      // The width, height, bit depth and colour type.
      unsigned char header[10];
      if (!readAt(at + 8, header, sizeof header)) return std::nullopt;
      const std::uint32_t width = BigEndian32(header);
      const std::uint32_t height = BigEndian32(header + 4);
      if (width == 0 || height == 0) return Damaged("its width or height is 0");
      if (width > kLargest || height > kLargest) return Damaged("its width or height is too large");
      // stb decodes at most 2^30 samples (a palette's pixel counting as four), as it checks.
      const unsigned colour = header[9];
      const std::uint32_t samples =
          colour == 3 ? 4 : (colour & 2 ? 3 : 1) + (colour & 4 ? 1 : 0);
      if (colour <= 6 && (1u << 30) / width / samples < height) {
        return ImageFailure{LoadFailure::kNoMemory,
                            "the PNG image is too large to decode: " + std::to_string(width) +
                                " x " + std::to_string(height) + " pixels of " +
                                std::to_string(samples) + " sample(s) each, more than 2^30"};
      }
    }
    if (type == "IEND") return std::nullopt;
    // A chunk whose name begins with a capital letter must be understood to decode the image.
    const bool critical = (head[4] & 0x20) == 0;
    if (critical && std::find(kKnownCritical.begin(), kKnownCritical.end(), type) ==
                        kKnownCritical.end()) {
      // Its four bytes may be anything.
      std::string shown(type);
      for (char& c : shown) {
        if (c < ' ' || c > '~') c = '?';
      }
      return Damaged(shown + " PNG chunk not known");
    }
    at += 12 + length;
  }
  return std::nullopt;
}

// stb reads through these callbacks, so that a file is decoded from a small buffer rather than
// held whole, and a failed read is told apart from a damaged or truncated image.
struct CallbackFile {
  std::FILE* file = nullptr;
  int readError = 0;
  bool reachedEnd = false;

  static int Read(void* user, char* data, int size) {
    auto* self = static_cast<CallbackFile*>(user);
    const std::size_t got = std::fread(data, 1, static_cast<std::size_t>(size), self->file);
    if (got < static_cast<std::size_t>(size) && std::ferror(self->file) &&
        self->readError == 0) {
      self->readError = errno;
    }
    // stb asks for more only while the image needs it, so nothing at all means cut short.
    if (got == 0 && size > 0) self->reachedEnd = true;
    return static_cast<int>(got);
  }
  static void Skip(void* user, int bytes) {
    auto* self = static_cast<CallbackFile*>(user);
    if (std::fseek(self->file, bytes, SEEK_CUR) != 0 && self->readError == 0) {
      self->readError = errno;
    }
  }
  static int AtEnd(void* user) {
    auto* self = static_cast<CallbackFile*>(user);
    return std::feof(self->file) || std::ferror(self->file) || self->readError != 0;
  }
  static constexpr stbi_io_callbacks kCallbacks{&Read, &Skip, &AtEnd};

  // Back to the file's start, with no allocation failed yet, for the next call into stb; false
  // when the file cannot seek.
  bool Start() {
    stbOutOfMemory = false;
    reachedEnd = false;
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) == 0) return true;
    readError = errno;
    return false;
  }

  // Why stb gave up: a failed read, no memory, an image cut short, or what the chunks show.
  ImageFailure Failure() const {
    if (readError != 0) {
      errno = readError;
      return {LoadFailure::kCannotRead, FileErrorReason("read")};
    }
    if (stbOutOfMemory) return {LoadFailure::kNoMemory, "out of memory"};
    if (reachedEnd) return kTruncated;
    return ChunkProblem(file).value_or(Damaged("it cannot be decoded"));
  }
};

class PngFile final : public ImageFile {
 public:
  PngFile(std::unique_ptr<std::FILE, CloseFile> file, ImagePage page)
      : file_(std::move(file)), page_(page) {}

  std::span<const ImagePage> Pages() const noexcept override { return {&page_, 1}; }

  bool ReadPage(std::int32_t, std::vector<std::byte>& samples, ImageFailure& failure) override {
    CallbackFile reader{file_.get()};
    if (std::optional<ImageFailure> problem = ChunkProblem(file_.get())) {
      failure = std::move(*problem);
      return false;
    }
    if (!reader.Start()) {
      failure = reader.Failure();
      return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    const bool deep = page_.type == SampleType::kU16;
    void* pixels =
        deep ? static_cast<void*>(stbi_load_16_from_callbacks(&CallbackFile::kCallbacks, &reader,
                                                              &width, &height, &channels,
                                                              page_.channels))
             : static_cast<void*>(stbi_load_from_callbacks(&CallbackFile::kCallbacks, &reader,
                                                           &width, &height, &channels,
                                                           page_.channels));
    if (pixels == nullptr) {
      failure = reader.Failure();
      return false;
    }
    std::unique_ptr<void, decltype(&stbi_image_free)> owned(pixels, &stbi_image_free);
    if (width != page_.width || height != page_.height) {
      failure = {LoadFailure::kBadFormat, "the PNG image changed while it was read"};
      return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(page_.channels) * SampleBytes(page_.type);
    try {
      samples.resize(bytes);
    } catch (const std::bad_alloc&) {
      failure = {LoadFailure::kNoMemory, "out of memory"};
      return false;
    }
    std::memcpy(samples.data(), pixels, bytes);
    return true;
  }

 private:
  std::unique_ptr<std::FILE, CloseFile> file_;
  ImagePage page_;
};

}  // namespace

OpenedImageFile OpenPngFile(const std::filesystem::path& path) {
  OpenedImageFile opened;
  std::unique_ptr<std::FILE, CloseFile> file(OpenToRead(path));
  if (!file) {
    opened.failure = {LoadFailure::kCannotOpen, FileErrorReason("opened")};
    return opened;
  }
  CallbackFile reader{file.get()};
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!reader.Start() ||
      !stbi_info_from_callbacks(&CallbackFile::kCallbacks, &reader, &width, &height, &channels)) {
    opened.failure = reader.Failure();
    return opened;
  }
  if (!reader.Start()) {
    opened.failure = reader.Failure();
    return opened;
  }
  const bool deep = stbi_is_16_bit_from_callbacks(&CallbackFile::kCallbacks, &reader) != 0;
  if (reader.readError != 0) {
    opened.failure = reader.Failure();
    return opened;
  }
  const ImagePage page{width, height, channels, deep ? SampleType::kU16 : SampleType::kU8};
  opened.file = std::make_unique<PngFile>(std::move(file), page);
  opened.failure = {};
  return opened;
}

}  // namespace voxloom::detail
