#include "core/voxel_text_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/detail/fast_field_parser.h"
#include "core/detail/field_scanner.h"
#include "core/detail/parallel_value_reader.h"
#include "core/detail/positioned_read.h"
#include "core/detail/text_position.h"

namespace voxloom {
namespace {

// Big enough that a read costs little per byte, small enough that the text's size never
// matters to memory.
constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// Feeds a file to a FieldScanner one buffer at a time.
class FieldStream {
 public:
  enum class End : std::uint8_t { kSinkFull, kBadField, kEndOfText, kReadError };

  FieldStream(std::FILE* file, const ReadProgress& progress)
      : file_(file),
        progress_(progress),
        buffer_(std::make_unique_for_overwrite<char[]>(kReadBufferSize)),
        seekable_(std::fseek(file, 0, SEEK_CUR) == 0) {
    if (!seekable_) previous_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
  }

  // Hands fields to sink until it wants no more or the text ends or fails.
  template <class Sink>
  End Pull(Sink&& sink) {
    for (;;) {
      if (next_ == end_ && !Refill()) {
        if (std::ferror(file_)) return End::kReadError;
        switch (scanner_.Finish(sink)) {
          case FieldScanner::Stop::kNeedInput: return End::kEndOfText;
          case FieldScanner::Stop::kSinkFull: return End::kSinkFull;
          case FieldScanner::Stop::kBadField: return End::kBadField;
        }
      }
      const auto outcome = scanner_.Scan(next_, end_, OffsetOf(next_), sink);
      next_ = outcome.next;
      if (outcome.stop == FieldScanner::Stop::kSinkFull) return End::kSinkFull;
      if (outcome.stop == FieldScanner::Stop::kBadField) return End::kBadField;
    }
  }

  // Skips a UTF-8 byte-order mark; call before the first Pull.
  void SkipByteOrderMark() {
    if (Refill() && end_ - next_ >= 3 && std::memcmp(next_, "\xEF\xBB\xBF", 3) == 0) {
      next_ += 3;
      counted_ = TextPlaceCounter(3);
    }
  }

  // Goes on from offset, which must lie right after a separator, as if the text before it
  // had just been scanned. False when the file cannot be positioned there.
  bool SeekTo(std::uint64_t offset) {
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    bufferOffset_ = offset;
    next_ = end_ = buffer_.get();
    scanner_ = FieldScanner();
    return true;
  }

  // The place of the byte at offset, or of the end of the text; nothing when the text
  // cannot be read again and that byte is no longer held.
  std::optional<TextPlace> PlaceOf(std::uint64_t offset) {
    if (seekable_) return LocateOffset(file_, offset);
    if (offset < counted_.Position()) return std::nullopt;
    TextPlaceCounter counter = counted_;
    for (const std::string_view held : {Previous(), Current()}) {
      counter.Advance(held.substr(0, static_cast<std::size_t>(offset - counter.Position())));
    }
    return counter.Place();
  }

  // FieldExcerpt of the field at offset, "..." when the text cannot be read again and the
  // field is no longer held.
  std::string ExcerptAt(std::uint64_t offset) {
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

  const FieldScanner& Scanner() const noexcept { return scanner_; }
  // Offset of the first byte not yet handed to the scanner.
  std::uint64_t Position() const noexcept { return OffsetOf(next_); }
  // Offset of the end of the text, once Pull has reported kEndOfText.
  std::uint64_t EndOffset() const noexcept { return OffsetOf(end_); }

 private:
  std::uint64_t OffsetOf(const char* p) const noexcept {
    return bufferOffset_ + static_cast<std::uint64_t>(p - buffer_.get());
  }
  std::string_view Current() const noexcept {
    return {buffer_.get(), static_cast<std::size_t>(end_ - buffer_.get())};
  }
  std::string_view Previous() const noexcept { return {previous_.get(), previousSize_}; }

  bool Refill() {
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

  std::FILE* file_;
  const ReadProgress& progress_;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = buffer_.get();
  const char* end_ = buffer_.get();
  std::uint64_t bufferOffset_ = 0;
  FieldScanner scanner_;
  // For a pipe or a terminal: the buffer before the current one, and the place of its start.
  const bool seekable_;
  std::unique_ptr<char[]> previous_;
  std::size_t previousSize_ = 0;
  TextPlaceCounter counted_;
};

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

// Gives the failure its place in the text, when it has one.
void Place(const std::optional<TextPlace>& place, LoadResult& result) {
  if (!place) return;
  result.line = place->line;
  result.column = place->column;
}

// Fills in where and why the stream stopped short of what the reader needed.
void ExplainStop(FieldStream::End end, FieldStream& stream, const std::string& shortfall,
                 LoadResult& result) {
  if (end == FieldStream::End::kReadError) {
    result.failure = LoadFailure::kCannotRead;
    result.reason = std::string("the file could not be read: ") + std::strerror(errno);
    return;
  }
  const FieldScanner& scanner = stream.Scanner();
  const std::uint64_t offset =
      end == FieldStream::End::kEndOfText ? stream.EndOffset() : scanner.ErrorOffset();
  result.failure =
      end == FieldStream::End::kEndOfText ? LoadFailure::kEndsEarly : LoadFailure::kBadField;
  switch (end == FieldStream::End::kEndOfText ? FieldError::kNone : scanner.Error()) {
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
  }
  Place(stream.PlaceOf(offset), result);
}

// Fills cells with the values of the text from the stream's place on, by threads when the
// file is large enough. Returns how many cells they stored and leaves the stream where the
// rest must be scanned from; nothing when the file cannot be positioned there.
std::optional<std::size_t> ReadValuesAhead(std::FILE* file, FieldStream& stream,
                                           std::span<Cell> cells,
                                           const ParallelReadSettings& settings) {
  const std::optional<std::uint64_t> fileSize = OpenFileSize(file);
  if (!fileSize || *fileSize < settings.minimumFileSize) return 0;
  const ParallelReadProgress progress =
      ReadValuesInParallel(file, stream.Position(), *fileSize, cells, settings);
  if (progress.cellsStored < cells.size() && !stream.SeekTo(progress.resumeOffset)) {
    return std::nullopt;
  }
  return progress.cellsStored;
}

void Read(const std::filesystem::path& path, VoxelVolume& volume, LoadResult& result,
          ParallelReadSettings settings) {
  // The sizes are read a whole buffer ahead of where the threads start, so their reports
  // would go back; only a count beyond the last one is passed on.
  if (settings.progress) {
    settings.progress = [report = std::move(settings.progress),
                         last = std::uint64_t{0}](std::uint64_t consumed) mutable {
      if (consumed <= last) return;
      last = consumed;
      report(consumed);
    };
  }
  errno = 0;
  const FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.failure = LoadFailure::kCannotOpen;
    result.reason = std::string("the file could not be opened: ") + std::strerror(errno);
    return;
  }
  // The stream has its own buffer; a second one inside stdio would only copy.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  FieldStream stream(file.get(), settings.progress);
  stream.SkipByteOrderMark();

  std::array<std::int32_t, 3> sizes{};
  std::array<std::uint64_t, 3> sizeOffsets{};
  std::size_t sizesRead = 0;
  const FieldStream::End sizesEnd = stream.Pull([&](std::int32_t value, std::uint64_t offset) {
    sizeOffsets[sizesRead] = offset;
    sizes[sizesRead++] = value;
    return sizesRead < sizes.size();
  });
  if (sizesEnd != FieldStream::End::kSinkFull) {
    ExplainStop(sizesEnd, stream,
                "the file ends after " + std::to_string(sizesRead) + " of 3 sizes", result);
    return;
  }
  volume.SetDims(sizes[0], sizes[1], sizes[2]);
  result.dimensionsRead = true;

  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] <= 0) {
      result.failure = LoadFailure::kBadSize;
      result.reason = "the size " + std::to_string(sizes[i]) + " is not positive";
      Place(stream.PlaceOf(sizeOffsets[i]), result);
      return;
    }
  }
  if (!volume.Resize(sizes[0], sizes[1], sizes[2])) {
    result.failure = LoadFailure::kNoMemory;
    result.reason = "a grid of " + std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) +
                    " x " + std::to_string(sizes[2]) + " cells cannot be held in memory";
    return;
  }

  const std::span<Cell> cells = volume.MutableVoxelData();
  const std::optional<std::size_t> ahead = ReadValuesAhead(file.get(), stream, cells, settings);
  if (!ahead) {
    ExplainStop(FieldStream::End::kReadError, stream, "", result);
    return;
  }
  Cell* next = cells.data() + *ahead;
  Cell* const last = cells.data() + cells.size();
  const FieldStream::End valuesEnd = next == last
                                         ? FieldStream::End::kSinkFull
                                         : stream.Pull([&](std::int32_t value, std::uint64_t) {
                                             *next++ = ClampToCell(value);
                                             return next != last;
                                           });
  if (valuesEnd != FieldStream::End::kSinkFull) {
    ExplainStop(valuesEnd, stream,
                "the file ends after " + std::to_string(next - cells.data()) + " of " +
                    std::to_string(cells.size()) + " values",
                result);
    return;
  }
  result.ok = true;
}

}  // namespace

std::string LoadResult::Describe() const {
  if (line == 0) return reason;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

LoadResult ReadVoxelText(const std::filesystem::path& path, VoxelVolume& volume) {
  return ReadVoxelText(path, volume, ParallelReadSettings());
}

LoadResult ReadVoxelText(const std::filesystem::path& path, VoxelVolume& volume,
                         const ParallelReadSettings& settings) {
  LoadResult result;
  try {
    Read(path, volume, result, settings);
  } catch (const std::bad_alloc&) {
    // Only the read buffers and the texts of a message allocate; the grid never throws.
    result.ok = false;
    result.failure = LoadFailure::kNoMemory;
    result.reason = "out of memory";
  }
  return result;
}

}  // namespace voxloom
