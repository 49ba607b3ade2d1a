#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/sources/raw_source.h"
#include "core/text/load_result.h"

namespace voxloom::detail {

struct CloseSliceFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using SliceFile = std::unique_ptr<std::FILE, CloseSliceFile>;

// A file opened to be read at offsets, and its length; on failure no file and the reason
// (kCannotOpen, or kCannotRead for what is not a regular file: a pipe cannot be read at
// offsets).
struct OpenedSliceFile {
  SliceFile file;
  std::uint64_t length = 0;
  LoadResult outcome;
};
OpenedSliceFile OpenSliceFile(const std::filesystem::path& path);

// "256 x 256 x 113 cells of u16"
std::string CellsOfType(const std::array<std::int32_t, 3>& sizes, SampleType type);

// The source of an opened file laid out as layout says, which the caller has checked the
// file's length against.
std::unique_ptr<SampleSource> MakeRawSource(SliceFile file, const RawLayout& layout);

// Reads size bytes at offset, or fills failure (kCannotRead) with why not.
bool ReadExactly(std::FILE* file, void* buffer, std::size_t size, std::uint64_t offset,
                 LoadResult& failure) noexcept;

}  // namespace voxloom::detail
