#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/detail/cell_codec.h"
#include "core/text/detail/field_scanner.h"
#include "core/text/detail/parallel_value_reader.h"
#include "core/detail/positioned_read.h"
#include "core/text/detail/text_position.h"
#include "core/process/usable_cpus.h"
#include "core/text/read_settings.h"
#include "core/text/load_result.h"
#include "core/volume/volume.h"

namespace voxloom::detail {

// Feeds a file to a field scanner one buffer at a time.
class FieldStream {
 public:
  enum class End : std::uint8_t { kSinkFull, kBadField, kEndOfText, kReadError };

  // Reads bufferSize bytes at a time (at least kMinReadBufferSize).
  FieldStream(std::FILE* file, const ReadProgress& progress, std::size_t bufferSize);

  // Hands the fields scanner finds to sink until it wants no more or the text ends or fails.
  template <class Scanner, class Sink>
  End Pull(Scanner& scanner, Sink&& sink) {
    using Stop = typename Scanner::Stop;
    for (;;) {
      if (next_ == end_ && !Refill()) {
        if (std::ferror(file_)) return End::kReadError;
        switch (scanner.Finish(sink)) {
          case Stop::kNeedInput: return End::kEndOfText;
          case Stop::kSinkFull: return End::kSinkFull;
          case Stop::kBadField: return End::kBadField;
        }
      }
      const auto outcome = scanner.Scan(next_, end_, OffsetOf(next_), sink);
      next_ = outcome.next;
      if (outcome.stop == Stop::kSinkFull) return End::kSinkFull;
      if (outcome.stop == Stop::kBadField) return End::kBadField;
    }
  }

  // Skips a UTF-8 byte-order mark; call before the first Pull.
  void SkipByteOrderMark();

  // Goes on from offset, which must lie right after a separator, as if the text before it
  // had just been scanned; the next Pull needs a fresh scanner. False when the file cannot be
  // positioned there.
  bool SeekTo(std::uint64_t offset);

  // The place of the byte at offset, or of the end of the text; nothing when the text
  // cannot be read again and that byte is no longer held.
  std::optional<TextPlace> PlaceOf(std::uint64_t offset);

  // Up to `bytes` bytes of the text from offset on, and whether the text ends within them;
  // held is false when the text cannot be read again and those bytes are no longer held.
  struct Excerpt {
    std::string text;
    bool ends = false;
    bool held = false;
  };
  Excerpt TextAt(std::uint64_t offset, std::size_t bytes);

  // The text can be read again by position: its file is seekable and starts where it does.
  bool Seekable() const noexcept { return seekable_; }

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
  bool Refill();

  std::FILE* file_;
  const ReadProgress& progress_;
  const std::size_t bufferSize_;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = buffer_.get();
  const char* end_ = buffer_.get();
  std::uint64_t bufferOffset_ = 0;
  // For a pipe, a terminal or a file read from part-way: the buffer before the current one,
  // and the place of its start.
  const bool seekable_;
  std::unique_ptr<char[]> previous_;
  std::size_t previousSize_ = 0;
  TextPlaceCounter counted_;
};

// Why a scanner stopped, as far as the stream's caller needs it.
struct ScanStop {
  FieldStream::End end;
  FieldError error;
  std::uint64_t errorOffset;
};

template <class Scanner>
ScanStop StopOf(FieldStream::End end, const Scanner& scanner) noexcept {
  return {end, scanner.Error(), scanner.ErrorOffset()};
}

// Fills in where and why the stream stopped short of what the reader needed; shortfall is the
// reason when the text simply ended.
void ExplainStop(const ScanStop& stop, FieldStream& stream, const std::string& shortfall,
                 const TextLayout& layout, LoadResult& result);

// The three sizes at the start of a text, always whole numbers, with their places.
struct TextSizes {
  std::array<std::int32_t, 3> sizes{};
  std::array<std::uint64_t, 3> offsets{};
};

// Reads the three sizes after a byte-order mark; false, with result filled in, when they
// cannot be read.
bool ReadSizes(FieldStream& stream, const TextLayout& layout, TextSizes& sizes,
               LoadResult& result);

// False, with result filled in, when a size is 0 or negative.
bool SizesArePositive(const TextSizes& sizes, FieldStream& stream, LoadResult& result);

// Opens path for ReadValueText, or fills in why it cannot be; /dev/stdin is descriptor 0.
struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;
FilePtr OpenText(const std::filesystem::path& path, LoadResult& result);

// The settings with a progress report that never goes back: the sizes are read a whole buffer
// ahead of where the threads start, so their reports would.
ParallelReadSettings WithForwardProgress(ParallelReadSettings settings);

// The whole read of a voxel text: the sizes, handed to target.SetDims(x, y, z) once all three
// are read; then the grid, from target.MakeSink(x, y, z), which gives a sink (cell_sinks.h) or
// nullptr when the grid cannot be held; then one value per cell read with Codec, by threads when
// the file is large enough. Fills result as ReadVoxelText documents.
template <class Codec, class Target>
void ReadValueText(const std::filesystem::path& path, Target& target, LoadResult& result,
                   const ParallelReadSettings& givenSettings) {
  const ParallelReadSettings settings = WithForwardProgress(givenSettings);
  const FilePtr file = OpenText(path, result);
  if (!file) return;
  FieldStream stream(file.get(), settings.progress, settings.readBufferSize);
  TextSizes text;
  if (!ReadSizes(stream, settings.layout, text, result)) return;
  const std::array<std::int32_t, 3>& sizes = text.sizes;
  target.SetDims(sizes[0], sizes[1], sizes[2]);
  result.dimensionsRead = true;
  if (!SizesArePositive(text, stream, result)) return;

  auto* const sink = target.MakeSink(sizes[0], sizes[1], sizes[2]);
  if (sink == nullptr) {
    result.failure = LoadFailure::kNoMemory;
    result.reason = GridCannotBeHeld(sizes[0], sizes[1], sizes[2]);
    return;
  }

  if (settings.cellsFinal) settings.cellsFinal(0);
  const std::size_t cells = sink->Size();
  std::size_t stored = 0;
  const std::optional<std::uint64_t> fileSize =
      stream.Seekable() ? OpenFileSize(file.get()) : std::nullopt;
  if (fileSize && *fileSize >= settings.minimumChunkedFileSize) {
    ParallelReadSettings chunked = settings;
    if (*fileSize < settings.minimumFileSize) chunked.threads = 1;
    if (settings.bytesPerThread > 0) {
      const std::uint64_t most = std::max<std::uint64_t>(1, *fileSize / settings.bytesPerThread);
      const unsigned wanted = chunked.threads == 0 ? UsableCpuCount() : chunked.threads;
      chunked.threads = static_cast<unsigned>(std::min<std::uint64_t>(wanted, most));
    }
    const ParallelReadProgress progress =
        ReadValuesInParallel<Codec>(file.get(), stream.Position(), *fileSize, *sink, chunked);
    stored = progress.cellsStored;
    result.clampedCells = progress.cellsClamped;
    if (stored < cells && !stream.SeekTo(progress.resumeOffset)) {
      ExplainStop({FieldStream::End::kReadError, FieldError::kNone, 0}, stream, "",
                  settings.layout, result);
      return;
    }
  }
  ScannerFor<Codec> scanner(settings.layout);
  const FieldStream::End valuesEnd =
      stored == cells ? FieldStream::End::kSinkFull
                      : stream.Pull(scanner, [&](typename Codec::Field value, std::uint64_t) {
                          sink->StoreOne(stored++, Codec::FromField(value));
                          result.clampedCells += Codec::ClampsField(value) ? 1 : 0;
                          return stored != cells;
                        });
  if (valuesEnd != FieldStream::End::kSinkFull) {
    ExplainStop(StopOf(valuesEnd, scanner), stream,
                "the file ends after " + std::to_string(stored) + " of " + std::to_string(cells) +
                    " values",
                settings.layout, result);
    return;
  }
  if (settings.cellsFinal) settings.cellsFinal(cells);
  result.failure = LoadFailure::kNone;
}

}  // namespace voxloom::detail
