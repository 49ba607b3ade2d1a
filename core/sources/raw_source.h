#pragma once

// Headerless raw files: the samples of a volume one after another, x varying fastest, then y
// from the bottom, then z, after a header of a known length that is skipped. A df3 file is one
// of these too (its 6-byte header, big-endian cells of its depth), which is how convert reads
// one to another depth, padded, mirrored or through a range.

#include <array>
#include <cstdint>
#include <filesystem>

#include "core/sources/sample_source.h"

namespace voxloom {

enum class ByteOrder : std::uint8_t { kLittle, kBig };

// What the user says of a raw file: the sizes in x, y and z, the type and byte order of each
// sample, and the bytes before the first sample.
struct RawLayout {
  std::array<std::int32_t, 3> sizes{};
  SampleType type = SampleType::kU8;
  ByteOrder order = ByteOrder::kLittle;
  std::uint64_t skip = 0;
};

// Opens the raw file at path as layout says. The file must be a regular file (its slices are
// read at their offsets, never held whole) of exactly skip + cells x SampleBytes bytes,
// standard input counted from where it stands; else the reason gives the numbers, "256 x 256 x
// 113 cells of u16 need 14811136 bytes after 0 skipped; the file has 14811137" (kBadFormat),
// judged before the grid's memory. A size below 1 is kBadSize, more than kMaxCells cells
// kNoMemory. No exception escapes.
OpenedSource OpenRaw(const std::filesystem::path& path, const RawLayout& layout);

// Opens a df3 file as a source of u8, u16 or u32 samples, by the depth its length gives as
// POV-Ray judges it, refusing it for the reasons ReadDf3 gives; a header with a size of 0 is
// kBadSize, since such a file holds no cell to read. A file that is not a regular file (a pipe,
// a FIFO) is read whole through ReadDf3 and its cells held.
OpenedSource OpenDf3Source(const std::filesystem::path& path);

}  // namespace voxloom
