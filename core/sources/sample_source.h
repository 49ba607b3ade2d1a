#pragma once

// Volumes kept in forms other than voxel text and df3: headerless raw files, NumPy arrays,
// image stacks, OpenVDB grids. Each format is one reader that opens a file (or a list of
// them) as a SampleSource; LoadSamples and FindSampleRange (load_samples.h) turn any source
// into a Volume, at any depth, through a range or clamped into the depth, as the text reader
// does with text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/text/load_result.h"
#include "core/volume/cell.h"

namespace voxloom {

// How a source stores one sample.
enum class SampleType : std::uint8_t { kU8, kU16, kI16, kU32, kI32, kF32, kF64 };

constexpr std::size_t SampleBytes(SampleType type) noexcept {
  switch (type) {
    case SampleType::kU8: return 1;
    case SampleType::kU16:
    case SampleType::kI16: return 2;
    case SampleType::kU32:
    case SampleType::kI32:
    case SampleType::kF32: return 4;
    case SampleType::kF64: break;
  }
  return 8;
}

// Real samples have no depth of their own: they need a range to be mapped through.
constexpr bool IsRealSample(SampleType type) noexcept {
  return type == SampleType::kF32 || type == SampleType::kF64;
}

// The name users give the type ("u8", "u16", "i16", "u32", "i32", "f32", "f64").
constexpr const char* SampleTypeName(SampleType type) noexcept {
  switch (type) {
    case SampleType::kU8: return "u8";
    case SampleType::kU16: return "u16";
    case SampleType::kI16: return "i16";
    case SampleType::kU32: return "u32";
    case SampleType::kI32: return "i32";
    case SampleType::kF32: return "f32";
    case SampleType::kF64: break;
  }
  return "f64";
}

// The depth that keeps every value of a whole-number type (a signed type's negative values
// are clamped to 0 at any depth); nothing for real types.
constexpr std::optional<CellDepth> NaturalDepth(SampleType type) noexcept {
  switch (type) {
    case SampleType::kU8: return CellDepth::k8;
    case SampleType::kU16:
    case SampleType::kI16: return CellDepth::k16;
    case SampleType::kU32:
    case SampleType::kI32: return CellDepth::k32;
    case SampleType::kF32:
    case SampleType::kF64: break;
  }
  return std::nullopt;
}

// A volume of samples of one type, opened by a format's reader and read one z slice at a
// time, so that a load holds the output grid and one slice at most. The source has already
// put the samples into POV-Ray's axes: x to the right, y up, z away (an image's top row is
// the slice's highest y; an array's axes are turned as its header and the user say).
class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // The sizes in x, y and z, each at least 1, and their product at most kMaxCells.
  virtual std::array<std::int32_t, 3> Sizes() const noexcept = 0;
  virtual SampleType Type() const noexcept = 0;

  // Reads slice z (0 <= z < Sizes()[2]) into slice, which holds exactly Sizes()[0] *
  // Sizes()[1] samples of Type() (SampleBytes each): x varying fastest, then y from the
  // bottom, each sample in the machine's byte order. Slices may be asked for in any order and
  // more than once, from one thread at a time. Returns false on failure, with the kind
  // (kCannotRead, kBadFormat) and the reason in failure; a reason that concerns one file of
  // several starts with the slice's number ("slice 12: ..."), never with a file name, which
  // the caller knows and shows as it shows names. No exception escapes.
  virtual bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) = 0;
};

// What a reader's Open gives: the source, or why there is none.
struct OpenedSource {
  // Null when the file could not be opened as a source of its kind.
  std::unique_ptr<SampleSource> source;
  // ok() when source is set; else the kind (kCannotOpen, kCannotRead, kBadFormat, kBadSize,
  // kNoMemory) and the reason, in the words of inspect's reasons for a df3 ("256 x 256 x 113
  // cells of u16 need 14811136 bytes after 0 skipped; the file has 14811137").
  LoadResult outcome;
};

}  // namespace voxloom
