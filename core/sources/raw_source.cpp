/*
 * Opens headerless sample files and df3 files as sources that hand out one z slice at a time.
 * OpenSliceFile supplies the handle, the position where the data starts and the length from there;
 * the openers hold that length against the grid before building a RawSource, which then turns a
 * slice number into a file offset. A df3 that is not a regular file takes another path: ReadDf3
 * loads it whole and HeldDf3Source copies slices out of memory. Refusals travel as a failure kind
 * and a reason beside a null source.
 */
#include "core/sources/raw_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/detail/positioned_read.h"
#include "core/df3/df3_reader.h"
#include "core/sources/detail/sample_bytes.h"
#include "core/sources/detail/slice_file.h"
#include "core/text/read_settings.h"
#include "core/volume/volume.h"

namespace voxloom {
namespace detail {

// A null file is the sign of failure, with the cause in outcome. On success length counts only the
// bytes from start on, while reads need offsets from the beginning of the file, so start has to be
// added to them.
OpenedSliceFile OpenSliceFile(const std::filesystem::path& path) {
  OpenedSliceFile opened;
  // Standard input opened anew would start over at its first byte: it is read from where it
  // stands, as the shell left it.
  const bool standardInput = path == kStandardInputPath;
  opened.file.reset(standardInput ? OpenStandardInputCopy() : OpenToRead(path));
  if (!opened.file) {
    opened.outcome.failure = LoadFailure::kCannotOpen;
    opened.outcome.reason = std::string("the file could not be opened: ") + std::strerror(errno);
    return opened;
  }
  const std::optional<std::uint64_t> length = OpenFileSize(opened.file.get());
  if (!length) {
    // Callers test file alone, so the handle is dropped here. The kind kCannotRead sets this case
    // apart from a failed open, and OpenDf3Source relies on that to choose its fallback.
    opened.file.reset();
    opened.outcome.failure = LoadFailure::kCannotRead;
    opened.outcome.reason =
        "the file is not a regular file, and its samples are read at their offsets; save it to "
        "a file first";
    return opened;
  }
  if (standardInput) {
    // Clamped so that the subtraction below cannot wrap: with standard input at 120 in a file of
    // 100 bytes, start is 100 and length 0. A position that cannot be told counts as 0.
    opened.start = std::min(FilePosition(opened.file.get()).value_or(0), *length);
  }
  opened.length = *length - opened.start;
  opened.outcome.failure = LoadFailure::kNone;
  return opened;
}

// Multiplies the sample's bytes by each size in turn, giving nothing for a negative size or a
// product beyond 64 bits. For 4 x 3 x 2 samples of u16 it goes 2, 8, 24, 48.
std::optional<std::uint64_t> BodyBytes(const std::array<std::int64_t, 3>& sizes,
                                       SampleType type) noexcept {
  std::uint64_t bytes = SampleBytes(type);
  for (const std::int64_t size : sizes) {
    if (size < 0 || __builtin_mul_overflow(bytes, static_cast<std::uint64_t>(size), &bytes)) {
      return std::nullopt;
    }
  }
  return bytes;
}

// Nothing stands for the overflow BodyBytes reports, hence the "more than" wording.
std::string ByteCountText(std::optional<std::uint64_t> bytes) {
  return bytes ? std::to_string(*bytes) : "more than " + std::to_string(UINT64_MAX);
}

std::string CellsOfType(const std::array<std::int32_t, 3>& sizes, SampleType type) {
  return std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) + " x " +
         std::to_string(sizes[2]) + " cells of " + SampleTypeName(type);
}

bool ReadExactly(std::FILE* file, void* buffer, std::size_t size, std::uint64_t offset,
                 LoadResult& failure) noexcept {
  // Cleared so that an error left by an earlier call is not blamed on this read; errno still 0
  // after a short read is taken to mean that the file ended.
  errno = 0;
  if (ReadAt(file, buffer, size, offset) == size) return true;
  failure.failure = LoadFailure::kCannotRead;
  failure.reason = errno != 0 ? std::string("the file could not be read: ") + std::strerror(errno)
                              : std::string("the file ends before its last sample: it was "
                                            "shortened while it was read");
  return false;
}

namespace {

class RawSource final : public SampleSource {
 public:
  RawSource(SliceFile file, const RawLayout& layout) noexcept
      : file_(std::move(file)), layout_(layout) {}

  std::array<std::int32_t, 3> Sizes() const noexcept override { return layout_.sizes; }
  SampleType Type() const noexcept override { return layout_.type; }

  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) override {
    // The span's size doubles as the distance between slices, so it must be exactly one slice.
    // With skip 6 and 24-byte slices, slice 2 starts at 6 + 2 * 24 = 54. Widening z first keeps
    // the product in 64 bits.
    const std::uint64_t offset = layout_.skip + static_cast<std::uint64_t>(z) * slice.size();
    if (!ReadExactly(file_.get(), slice.data(), slice.size(), offset, failure)) return false;
    if (NeedsSwap(layout_.order == ByteOrder::kBig)) {
      SwapSampleBytes(slice, SampleBytes(layout_.type));
    }
    return true;
  }

 private:
  SliceFile file_;
  RawLayout layout_;
};

// A df3 file that cannot be read at offsets (a pipe, a FIFO), read whole once and handed out
// by slices.
class HeldDf3Source final : public SampleSource {
 public:
  explicit HeldDf3Source(Volume volume) noexcept : volume_(std::move(volume)) {}

  std::array<std::int32_t, 3> Sizes() const noexcept override { return volume_.Sizes(); }
  SampleType Type() const noexcept override {
    switch (volume_.Depth()) {
      case CellDepth::k16: return SampleType::kU16;
      case CellDepth::k32: return SampleType::kU32;
      case CellDepth::k8: break;
    }
    return SampleType::kU8;
  }

  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult&) override {
    volume_.Visit([&](auto cells) {
      // Counted in cells, not bytes, because the pointer below steps by cells: a 24-byte slice of
      // 2-byte cells is 12 cells, so slice 2 starts at cell 24.
      const std::size_t layer = slice.size() / sizeof(cells[0]);
      std::memcpy(slice.data(), cells.data() + static_cast<std::size_t>(z) * layer, slice.size());
    });
    return true;
  }

 private:
  Volume volume_;
};

}  // namespace

// Checks nothing itself: layout.skip must already count from the beginning of the file, and the
// sizes must already fit its length.
std::unique_ptr<SampleSource> MakeRawSource(SliceFile file, const RawLayout& layout) {
  return std::make_unique<RawSource>(std::move(file), layout);
}

OpenedSource RefusedSource(LoadFailure failure, std::string reason) {
  OpenedSource refused;
  refused.outcome.failure = failure;
  refused.outcome.reason = std::move(reason);
  return refused;
}

OpenedSource OpenedWith(std::unique_ptr<SampleSource> source) {
  OpenedSource opened;
  opened.source = std::move(source);
  opened.outcome.failure = LoadFailure::kNone;
  return opened;
}

}  // namespace detail

using detail::RefusedSource;

namespace {
constexpr const char* kNoCellReason = "the df3 file holds no cell: a size is 0";
}  // namespace

OpenedSource OpenRaw(const std::filesystem::path& path, const RawLayout& layout) {
  return detail::GuardedOpen([&] {
    const auto& sizes = layout.sizes;
    // Judged before the file is opened, so a bad size is reported even when the path is wrong too.
    if (sizes[0] < 1 || sizes[1] < 1 || sizes[2] < 1) {
      return RefusedSource(LoadFailure::kBadSize, "the sizes " + std::to_string(sizes[0]) + ", " +
                                                std::to_string(sizes[1]) + ", " +
                                                std::to_string(sizes[2]) +
                                                " must each be at least 1");
    }
    detail::OpenedSliceFile opened = detail::OpenSliceFile(path);
    if (!opened.file) return RefusedSource(opened.outcome.failure, std::move(opened.outcome.reason));
    // The file's length is judged first: a grid too large to hold is no reason for a file
    // that does not hold it.
    const std::optional<std::uint64_t> body =
        detail::BodyBytes({sizes[0], sizes[1], sizes[2]}, layout.type);
    // The middle test keeps skip + body from wrapping round to a length that happens to match. A
    // longer file is refused as well: 48 bytes of samples after 6 skipped need exactly 54.
    if (!body || layout.skip > UINT64_MAX - *body || opened.length != layout.skip + *body) {
      return RefusedSource(LoadFailure::kBadFormat,
                     detail::CellsOfType(sizes, layout.type) + " need " +
                         detail::ByteCountText(body) + " bytes after " +
                         std::to_string(layout.skip) + " skipped; the file has " +
                         std::to_string(opened.length));
    }
    const std::optional<std::size_t> cells = CountCells(sizes[0], sizes[1], sizes[2]);
    if (!cells || *cells > kMaxCells) {
      return RefusedSource(LoadFailure::kNoMemory, GridCannotBeHeld(sizes[0], sizes[1], sizes[2]));
    }
    RawLayout atStart = layout;
    // Added only now, since the message above quotes the user's own skip. The sum cannot overflow:
    // skip plus body equals length, and start plus length is the file's size.
    atStart.skip += opened.start;
    return detail::OpenedWith(detail::MakeRawSource(std::move(opened.file), atStart));
  });
}

OpenedSource OpenDf3Source(const std::filesystem::path& path) {
  return detail::GuardedOpen([&] {
    detail::OpenedSliceFile opened = detail::OpenSliceFile(path);
    if (!opened.file && opened.outcome.failure == LoadFailure::kCannotRead) {
      // A pipe is read whole, once, as inspect reads it.
      Df3ReadResult read = ReadDf3(path);
      if (read.ok() && read.volume.CellCount() > 0) {
        return detail::OpenedWith(std::make_unique<detail::HeldDf3Source>(std::move(read.volume)));
      }
      if (read.ok()) return RefusedSource(LoadFailure::kBadSize, kNoCellReason);
      return RefusedSource(read.failure == Df3Failure::kNoMemory ? LoadFailure::kNoMemory
                           : read.failure == Df3Failure::kCannotOpen ? LoadFailure::kCannotOpen
                           : read.failure == Df3Failure::kCannotRead ? LoadFailure::kCannotRead
                                                                     : LoadFailure::kBadFormat,
                           std::move(read.reason));
    }
    if (!opened.file) return RefusedSource(opened.outcome.failure, std::move(opened.outcome.reason));
    constexpr std::size_t kHeader = 6;
    std::uint8_t header[kHeader] = {};
    std::array<std::uint16_t, 3> sizes{};
    if (opened.length >= kHeader) {
      LoadResult failure;
      if (!detail::ReadExactly(opened.file.get(), header, kHeader, 0, failure)) {
        return RefusedSource(failure.failure, std::move(failure.reason));
      }
      for (int i = 0; i < 3; ++i) {
        // The high byte comes first: 01 00 gives 256.
        sizes[i] = static_cast<std::uint16_t>(header[2 * i] << 8 | header[2 * i + 1]);
      }
    }
    if (std::string problem = Df3LengthProblem(sizes, opened.length); !problem.empty()) {
      return RefusedSource(LoadFailure::kBadFormat, std::move(problem));
    }
    // A file shorter than the header still has its sizes at 0, so it gets no further than this,
    // and the subtraction of kHeader below cannot wrap.
    if (sizes[0] == 0 || sizes[1] == 0 || sizes[2] == 0) {
      return RefusedSource(LoadFailure::kBadSize, kNoCellReason);
    }
    // Dereferenced without a test, so this must stay after the Df3LengthProblem check. For 10 x 10
    // x 10 cells in 2006 bytes, the 2000 after the header make 2 bytes a cell, hence u16.
    const int bytes = *InferDf3BytesPerCell(sizes, opened.length - kHeader);
    RawLayout layout;
    layout.sizes = {sizes[0], sizes[1], sizes[2]};
    layout.type = bytes == 1 ? SampleType::kU8 : bytes == 2 ? SampleType::kU16 : SampleType::kU32;
    layout.order = ByteOrder::kBig;
    layout.skip = opened.start + kHeader;
    return detail::OpenedWith(detail::MakeRawSource(std::move(opened.file), layout));
  });
}

}  // namespace voxloom
