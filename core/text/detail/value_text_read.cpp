#include "core/text/detail/value_text_read.h"

#include <algorithm>
#include <utility>

namespace voxloom::detail {
namespace {

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

// How much of a refused field is looked at to tell what it looks like: more than any number
// needs, so that a second number after blanks is seen.
constexpr std::size_t kFieldLookBytes = 64;

bool IsRealStart(char c) noexcept {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}

// What a refused field looks like, given its text (complete, or only its start).
FieldLook LookOfField(std::string_view field, bool complete, FieldError error) {
  if (error != FieldError::kNotWholeNumber && error != FieldError::kNotRealNumber) {
    return FieldLook::kOther;
  }
  const std::size_t blank = field.find_first_of(" \t");
  const std::string_view first = field.substr(0, blank);
  if (blank != std::string_view::npos) {
    const std::size_t next = field.find_first_not_of(" \t", blank);
    const bool numberFollows = next != std::string_view::npos && IsRealStart(field[next]);
    return numberFollows && ParseRealNumber(first).error == RealNumberError::kNone
               ? FieldLook::kBlankSeparated
               : FieldLook::kOther;
  }
  if (error != FieldError::kNotWholeNumber) return FieldLook::kOther;
  // A field longer than the bytes looked at is taken for a real number when all of them are
  // a real number's.
  const bool real = complete ? ParseRealNumber(first).error == RealNumberError::kNone
                             : first.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
  return real ? FieldLook::kRealNumber : FieldLook::kOther;
}

// Gives the failure its place in the text, when it has one.
void Place(const std::optional<TextPlace>& place, LoadResult& result) {
  if (!place) return;
  result.line = place->line;
  result.column = place->column;
}

}  // namespace

FieldStream::FieldStream(std::FILE* file, const ReadProgress& progress, std::size_t bufferSize)
    : file_(file),
      progress_(progress),
      bufferSize_(std::max(bufferSize, kMinReadBufferSize)),
      buffer_(std::make_unique_for_overwrite<char[]>(bufferSize_)),
      // Standard input may stand part-way into a file, whose offsets then are not the text's.
      seekable_(std::ftell(file) == 0) {
  if (!seekable_) previous_ = std::make_unique_for_overwrite<char[]>(bufferSize_);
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

FieldStream::Excerpt FieldStream::TextAt(std::uint64_t offset, std::size_t bytes) {
  Excerpt excerpt;
  if (seekable_) {
    excerpt.text.resize(bytes);
    std::size_t got = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0) {
      got = std::fread(excerpt.text.data(), 1, bytes, file_);
    }
    excerpt.text.resize(got);
    excerpt.ends = got < bytes;
    excerpt.held = true;
    return excerpt;
  }
  if (offset < counted_.Position()) return excerpt;
  excerpt.text = Previous();
  excerpt.text.append(Current());
  excerpt.text.erase(0, static_cast<std::size_t>(offset - counted_.Position()));
  // The read stops here, so the few bytes still wanted may as well be taken.
  const std::size_t held = std::min(excerpt.text.size(), bytes);
  excerpt.text.resize(bytes);
  const std::size_t got =
      held == bytes ? 0 : std::fread(excerpt.text.data() + held, 1, bytes - held, file_);
  excerpt.text.resize(held + got);
  excerpt.ends = held + got < bytes;
  excerpt.held = true;
  return excerpt;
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
    // can still be shown and placed; only the bytes before it are counted and let go, and
    // only once there is more text, since the field may end with the text.
    const int next = std::getc(file_);
    if (next == EOF || std::ungetc(next, file_) == EOF) return false;
    counted_.Advance(Previous());
    previousSize_ = Current().size();
    std::swap(buffer_, previous_);
    next_ = end_ = buffer_.get() + (end_ - previous_.get());
  }
  bufferOffset_ = OffsetOf(end_);
  const std::size_t got = std::fread(buffer_.get(), 1, bufferSize_, file_);
  next_ = buffer_.get();
  end_ = next_ + got;
  if (got > 0 && progress_) progress_(bufferOffset_ + got);
  return got > 0;
}

void ExplainStop(const ScanStop& stop, FieldStream& stream, const std::string& shortfall,
                 const TextLayout& layout, LoadResult& result) {
  if (stop.end == FieldStream::End::kReadError) {
    result.failure = LoadFailure::kCannotRead;
    result.reason = std::string("the file could not be read: ") + std::strerror(errno);
    return;
  }
  const bool endOfText = stop.end == FieldStream::End::kEndOfText;
  const std::uint64_t offset = endOfText ? stream.EndOffset() : stop.errorOffset;
  result.failure = endOfText ? LoadFailure::kEndsEarly : LoadFailure::kBadField;
  const FieldError error = endOfText ? FieldError::kNone : stop.error;
  std::string excerpt;
  if (error != FieldError::kNone && error != FieldError::kEmptyField) {
    const FieldStream::Excerpt field = stream.TextAt(offset, kFieldLookBytes);
    excerpt = Quoted(field.held ? FieldExcerpt(field.text, field.ends, layout) : "...");
    if (field.held) {
      const std::string_view text = field.text;
      const std::size_t end = text.find_first_of(layout.blankSeparated ? " \t\r\n" : ",\r\n");
      result.look = LookOfField(text.substr(0, end), field.ends || end != text.npos, error);
    }
  }
  switch (error) {
    case FieldError::kNone:
      result.reason = shortfall;
      break;
    case FieldError::kEmptyField:
      result.reason = "an empty field before this comma";
      break;
    case FieldError::kNotWholeNumber:
      result.reason = excerpt + " is not a whole number";
      break;
    case FieldError::kOutOfRange:
      result.reason = excerpt + " is outside the 32-bit integer range";
      break;
    case FieldError::kNotRealNumber:
      result.reason = excerpt + " is not a real number";
      break;
    case FieldError::kRealOutOfRange:
      result.reason = excerpt + " is too large for a real number";
      break;
    case FieldError::kRealTooLong:
      result.reason = excerpt + " is longer than the " +
                      std::to_string(kMaxRealFieldLength) + " bytes a real number may take";
      break;
  }
  Place(stream.PlaceOf(offset), result);
}

bool ReadSizes(FieldStream& stream, const TextLayout& layout, TextSizes& text,
               LoadResult& result) {
  stream.SkipByteOrderMark();
  FieldScanner scanner(layout);
  std::size_t sizesRead = 0;
  const FieldStream::End end = stream.Pull(scanner, [&](std::int32_t value, std::uint64_t offset) {
    text.offsets[sizesRead] = offset;
    text.sizes[sizesRead++] = value;
    return sizesRead < text.sizes.size();
  });
  if (end == FieldStream::End::kSinkFull) return true;
  ExplainStop(StopOf(end, scanner), stream,
              "the file ends after " + std::to_string(sizesRead) + " of 3 sizes", layout, result);
  // Sizes are whole numbers in every read, so a real one is no sign of real values.
  if (result.look == FieldLook::kRealNumber) result.look = FieldLook::kOther;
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
    file.reset(OpenStandardInputCopy());
  } else {
    file.reset(OpenToRead(path));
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

}  // namespace voxloom::detail
