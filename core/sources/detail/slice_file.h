#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/sources/raw_source.h"
#include "core/text/load_result.h"

namespace voxloom::detail {

struct CloseSliceFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using SliceFile = std::unique_ptr<std::FILE, CloseSliceFile>;

// A file opened to be read at offsets, where its content starts and its length from there; on
// failure no file and the reason (kCannotOpen, or kCannotRead for what is not a regular file: a
// pipe cannot be read at offsets). Standard input (kStandardInputPath) starts where it stands.
struct OpenedSliceFile {
  SliceFile file;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  LoadResult outcome;
};
OpenedSliceFile OpenSliceFile(const std::filesystem::path& path);

// The bytes of sizes[0] x sizes[1] x sizes[2] samples of type, or nothing when they are more
// than 64 bits can count.
std::optional<std::uint64_t> BodyBytes(const std::array<std::int64_t, 3>& sizes,
                                       SampleType type) noexcept;

// "24", or "more than 18446744073709551615" for a count that BodyBytes could not give.
std::string ByteCountText(std::optional<std::uint64_t> bytes);

// "256 x 256 x 113 cells of u16"
std::string CellsOfType(const std::array<std::int32_t, 3>& sizes, SampleType type);

// The source of an opened file laid out as layout says, which the caller has checked the
// file's length against.
std::unique_ptr<SampleSource> MakeRawSource(SliceFile file, const RawLayout& layout);

// Why a reader's buffers could not be had.
inline constexpr const char* kBuffersCannotBeHeld = "the reader's buffers cannot be held in memory";

// What an Open gives when it refuses the file, or when it has made the source.
OpenedSource RefusedSource(LoadFailure failure, std::string reason);
OpenedSource OpenedWith(std::unique_ptr<SampleSource> source);

// Calls open(), which returns an OpenedSource, turning an allocation that fails into kNoMemory.
template <class Open>
OpenedSource GuardedOpen(Open&& open) noexcept {
  try {
    return open();
  } catch (const std::bad_alloc&) {
    OpenedSource refused;
    refused.outcome.failure = LoadFailure::kNoMemory;
    refused.outcome.reason = kBuffersCannotBeHeld;
    return refused;
  }
}

// Reads size bytes at offset, or fills failure (kCannotRead) with why not.
bool ReadExactly(std::FILE* file, void* buffer, std::size_t size, std::uint64_t offset,
                 LoadResult& failure) noexcept;

}  // namespace voxloom::detail
