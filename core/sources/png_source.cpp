// PNG slices, decoded by stb_image, which needs no library beside it on any platform.

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/detail/positioned_read.h"
#include "core/sources/detail/image_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace voxloom::detail {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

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

  // Back to the file's start for the next call into stb; false when the file cannot seek.
  bool Rewind() {
    reachedEnd = false;
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) == 0) return true;
    readError = errno;
    return false;
  }

  // Why stb gave up: a failed read, an image cut short, or stb's own reason.
  ImageFailure Failure() const {
    if (readError != 0) {
      errno = readError;
      return {LoadFailure::kCannotRead, FileErrorReason("read")};
    }
    const std::string_view reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "";
    if (reason == "outofmem") return {LoadFailure::kNoMemory, "out of memory"};
    if (reachedEnd || reason == "outofdata") {
      return {LoadFailure::kBadFormat, "the PNG image ends early: it is truncated"};
    }
    // stb names an unknown critical chunk by its four bytes, which may be anything.
    std::string shown(reason.empty() ? "it cannot be decoded" : reason);
    for (char& c : shown) {
      if (c < ' ' || c > '~') c = '?';
    }
    return {LoadFailure::kBadFormat, "the PNG image is damaged: " + shown};
  }
};

// True unless a chunk before IEND claims more bytes than the file has left: stb sizes its
// buffer from the length a chunk states before reading it, so that a file of a few hundred
// bytes could otherwise have it reserve gigabytes. What cannot be looked at is left to stb.
bool ChunksFitTheFile(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return true;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // After the 8-byte signature, each chunk is its length, type, data and CRC.
  std::uint64_t at = 8;
  unsigned char head[8];
  while (at + sizeof head <= size) {
    if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(head, 1, sizeof head, file) != sizeof head) {
      return true;
    }
    if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
    const std::uint64_t length = std::uint64_t{head[0]} << 24 | std::uint64_t{head[1]} << 16 |
                                 std::uint64_t{head[2]} << 8 | head[3];
    if (at + 12 + length > size) return false;
    at += 12 + length;
  }
  return true;
}

class PngFile final : public ImageFile {
 public:
  PngFile(std::unique_ptr<std::FILE, CloseFile> file, ImagePage page)
      : file_(std::move(file)), page_(page) {}

  std::span<const ImagePage> Pages() const noexcept override { return {&page_, 1}; }

  bool ReadPage(std::int32_t, std::vector<std::byte>& samples, ImageFailure& failure) override {
    CallbackFile reader{file_.get()};
    if (!ChunksFitTheFile(file_.get())) {
      failure = {LoadFailure::kBadFormat, "the PNG image ends early: it is truncated"};
      return false;
    }
    if (!reader.Rewind()) {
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
  if (!stbi_info_from_callbacks(&CallbackFile::kCallbacks, &reader, &width, &height, &channels)) {
    opened.failure = reader.Failure();
    return opened;
  }
  if (!reader.Rewind()) {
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
