#include "core/detail/value_text_read.h"

namespace voxloom {
namespace {

// Big enough that a read costs little per byte, small enough that the text's size never
// matters to memory.
constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

}  // namespace

FieldStream::FieldStream(std::FILE* file, const ReadProgress& progress)
    : file_(file),
      progress_(progress),
      buffer_(std::make_unique_for_overwrite<char[]>(kReadBufferSize)) {}

void FieldStream::SkipByteOrderMark() {
  if (Refill() && end_ - next_ >= 3 && std::memcmp(next_, "\xEF\xBB\xBF", 3) == 0) next_ += 3;
}

bool FieldStream::SeekTo(std::uint64_t offset) {
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  bufferOffset_ = offset;
  next_ = end_ = buffer_.get();
  return true;
}

bool FieldStream::Refill() {
  bufferOffset_ = OffsetOf(end_);
  const std::size_t got = std::fread(buffer_.get(), 1, kReadBufferSize, file_);
  next_ = buffer_.get();
  end_ = next_ + got;
  if (got > 0 && progress_) progress_(bufferOffset_ + got);
  return got > 0;
}

void ExplainStop(const ScanStop& stop, const FieldStream& stream, std::FILE* file,
                 const std::string& shortfall, LoadResult& result) {
  if (stop.end == FieldStream::End::kReadError) {
    result.failure = LoadFailure::kCannotRead;
    result.reason = std::string("the file could not be read: ") + std::strerror(errno);
    return;
  }
  const bool endOfText = stop.end == FieldStream::End::kEndOfText;
  const std::uint64_t offset = endOfText ? stream.EndOffset() : stop.errorOffset;
  result.failure = endOfText ? LoadFailure::kEndsEarly : LoadFailure::kBadField;
  switch (endOfText ? FieldError::kNone : stop.error) {
    case FieldError::kNone:
      result.reason = shortfall;
      break;
    case FieldError::kEmptyField:
      result.reason = "an empty field before this comma";
      break;
    case FieldError::kNotWholeNumber:
      result.reason = Quoted(FieldExcerpt(file, offset)) + " is not a whole number";
      break;
    case FieldError::kOutOfRange:
      result.reason = Quoted(FieldExcerpt(file, offset)) + " is outside the 32-bit integer range";
      break;
    case FieldError::kNotRealNumber:
      result.reason = Quoted(FieldExcerpt(file, offset)) + " is not a real number";
      break;
    case FieldError::kRealOutOfRange:
      result.reason = Quoted(FieldExcerpt(file, offset)) + " is too large for a real number";
      break;
  }
  const TextPlace place = LocateOffset(file, offset);
  result.line = place.line;
  result.column = place.column;
}

bool ReadSizes(FieldStream& stream, std::FILE* file, TextSizes& text, LoadResult& result) {
  stream.SkipByteOrderMark();
  FieldScanner scanner;
  std::size_t sizesRead = 0;
  const FieldStream::End end = stream.Pull(scanner, [&](std::int32_t value, std::uint64_t offset) {
    text.offsets[sizesRead] = offset;
    text.sizes[sizesRead++] = value;
    return sizesRead < text.sizes.size();
  });
  if (end == FieldStream::End::kSinkFull) return true;
  ExplainStop(StopOf(end, scanner), stream, file,
              "the file ends after " + std::to_string(sizesRead) + " of 3 sizes", result);
  return false;
}

bool SizesArePositive(const TextSizes& text, std::FILE* file, LoadResult& result) {
  for (std::size_t i = 0; i < text.sizes.size(); ++i) {
    if (text.sizes[i] <= 0) {
      result.failure = LoadFailure::kBadSize;
      result.reason = "the size " + std::to_string(text.sizes[i]) + " is not positive";
      const TextPlace place = LocateOffset(file, text.offsets[i]);
      result.line = place.line;
      result.column = place.column;
      return false;
    }
  }
  return true;
}

FilePtr OpenText(const std::filesystem::path& path, LoadResult& result) {
  errno = 0;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.failure = LoadFailure::kCannotOpen;
    result.reason = std::string("the file could not be opened: ") + std::strerror(errno);
    return file;
  }
  // The stream has its own buffer; a second one inside stdio would only copy.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

ParallelReadSettings WithForwardProgress(ParallelReadSettings settings) {
  if (settings.progress) {
    settings.progress = [report = std::move(settings.progress),
                         last = std::uint64_t{0}](std::uint64_t consumed) mutable {
      if (consumed <= last) return;
      last = consumed;
      report(consumed);
    };
  }
  return settings;
}

}  // namespace voxloom
