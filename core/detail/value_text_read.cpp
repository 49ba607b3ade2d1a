#include "core/detail/value_text_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace voxloom {
namespace {

// Big enough that a read costs little per byte, small enough that the text's size never
// matters to memory.
constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

// Gives the failure its place in the text, when it has one.
void Place(const std::optional<TextPlace>& place, LoadResult& result) {
  if (!place) return;
  result.line = place->line;
  result.column = place->column;
}

}  // namespace

FieldStream::FieldStream(std::FILE* file, const ReadProgress& progress)
    : file_(file),
      progress_(progress),
      buffer_(std::make_unique_for_overwrite<char[]>(kReadBufferSize)),
      // Standard input may stand part-way into a file, whose offsets then are not the text's.
      seekable_(std::ftell(file) == 0) {
  if (!seekable_) previous_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
}

void FieldStream::SkipByteOrderMark() {
  if (Refill() && end_ - next_ >= 3 && std::memcmp(next_, "\xEF\xBB\xBF", 3) == 0) {
    next_ += 3;
    counted_ = TextPlaceCounter(3);
  }
}

std::optional<TextPlace> FieldStream::PlaceOf(std::uint64_t offset) {
  if (seekable_) return LocateOffset(file_, offset);
  if (offset < counted_.Position()) return std::nullopt;
  TextPlaceCounter counter = counted_;
  for (const std::string_view held : {Previous(), Current()}) {
    counter.Advance(held.substr(0, static_cast<std::size_t>(offset - counter.Position())));
  }
  return counter.Place();
}

std::string FieldStream::ExcerptAt(std::uint64_t offset) {
  if (seekable_) return FieldExcerpt(file_, offset);
  if (offset < counted_.Position()) return "...";
  std::string text(Previous());
  text.append(Current());
  text.erase(0, static_cast<std::size_t>(offset - counted_.Position()));
  // The read stops here, so the few bytes the excerpt still needs may as well be taken.
  std::array<char, kFieldExcerptBytes> more{};
  const std::size_t wanted = kFieldExcerptBytes - std::min(text.size(), kFieldExcerptBytes);
  const std::size_t got = wanted == 0 ? 0 : std::fread(more.data(), 1, wanted, file_);
  text.append(more.data(), got);
  return FieldExcerpt(text, got < wanted);
}

bool FieldStream::SeekTo(std::uint64_t offset) {
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  bufferOffset_ = offset;
  next_ = end_ = buffer_.get();
  return true;
}

bool FieldStream::Refill() {
  if (!seekable_) {
    // A text that cannot be read again keeps its last buffer, so that a field begun there
    // can still be shown and placed; only the bytes before it are counted and let go.
    counted_.Advance(Previous());
    previousSize_ = Current().size();
    std::swap(buffer_, previous_);
    next_ = end_ = buffer_.get() + (end_ - previous_.get());
  }
  bufferOffset_ = OffsetOf(end_);
  const std::size_t got = std::fread(buffer_.get(), 1, kReadBufferSize, file_);
  next_ = buffer_.get();
  end_ = next_ + got;
  if (got > 0 && progress_) progress_(bufferOffset_ + got);
  return got > 0;
}

void ExplainStop(const ScanStop& stop, FieldStream& stream, const std::string& shortfall,
                 LoadResult& result) {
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
      result.reason = Quoted(stream.ExcerptAt(offset)) + " is not a whole number";
      break;
    case FieldError::kOutOfRange:
      result.reason = Quoted(stream.ExcerptAt(offset)) + " is outside the 32-bit integer range";
      break;
    case FieldError::kNotRealNumber:
      result.reason = Quoted(stream.ExcerptAt(offset)) + " is not a real number";
      break;
    case FieldError::kRealOutOfRange:
      result.reason = Quoted(stream.ExcerptAt(offset)) + " is too large for a real number";
      break;
    case FieldError::kRealTooLong:
      result.reason = Quoted(stream.ExcerptAt(offset)) + " is longer than the " +
                      std::to_string(kMaxRealFieldLength) + " bytes a real number may take";
      break;
  }
  Place(stream.PlaceOf(offset), result);
}

bool ReadSizes(FieldStream& stream, TextSizes& text, LoadResult& result) {
  stream.SkipByteOrderMark();
  FieldScanner scanner;
  std::size_t sizesRead = 0;
  const FieldStream::End end = stream.Pull(scanner, [&](std::int32_t value, std::uint64_t offset) {
    text.offsets[sizesRead] = offset;
    text.sizes[sizesRead++] = value;
    return sizesRead < text.sizes.size();
  });
  if (end == FieldStream::End::kSinkFull) return true;
  ExplainStop(StopOf(end, scanner), stream,
              "the file ends after " + std::to_string(sizesRead) + " of 3 sizes", result);
  return false;
}

bool SizesArePositive(const TextSizes& text, FieldStream& stream, LoadResult& result) {
  for (std::size_t i = 0; i < text.sizes.size(); ++i) {
    if (text.sizes[i] <= 0) {
      result.failure = LoadFailure::kBadSize;
      result.reason = "the size " + std::to_string(text.sizes[i]) + " is not positive";
      Place(stream.PlaceOf(text.offsets[i]), result);
      return false;
    }
  }
  return true;
}

FilePtr OpenText(const std::filesystem::path& path, LoadResult& result) {
  errno = 0;
  FilePtr file;
  if (path == kStandardInputPath) {
    // Opened anew, a file would start over at its first byte, and a socket would not open.
    if (const int copy = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0); copy >= 0) {
      file.reset(fdopen(copy, "rb"));
      if (!file) close(copy);
    }
  } else {
    file.reset(std::fopen(path.c_str(), "rb"));
  }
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
