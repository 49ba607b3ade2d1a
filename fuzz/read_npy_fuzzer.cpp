// Feeds arbitrary bytes to the .npy reader as a file, with each order of axes, and traps
// unless it opens exactly what the format's framing allows: the magic, a version of 1 to 3,
// the header's length, and a file of exactly the header and the samples its sizes and type
// call for, judged here from the bytes alone. Every slice of an opened array of a few
// thousand cells is then read, each one twice in the same bytes; nothing may crash, leak or
// throw.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/sources/npy_source.h"
#include "core/volume/volume.h"
#include "fuzz/fuzz_input.h"

namespace {

using voxloom::fuzz::Check;

// Arrays of more cells are only opened, so that the reads stay cheap.
constexpr std::uint64_t kReadCells = std::uint64_t{1} << 14;

// Where the samples start by the format's framing: the 6 magic bytes, the version's 2, then
// the header's length, 2 bytes little-endian in version 1 and 4 in versions 2 and 3; 0 when
// the bytes have no such framing.
std::uint64_t SamplesOffset(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || std::memcmp(data, "\x93NUMPY", 6) != 0) return 0;
  const std::uint8_t major = data[6];
  if (major < 1 || major > 3) return 0;
  if (major == 1) return 10 + (std::uint64_t{data[8]} | std::uint64_t{data[9]} << 8);
  if (size < 12) return 0;
  std::uint64_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | data[8 + i];
  return 12 + length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool restarting = (voxloom::fuzz::RestartInterruptedReads(), true);
  static_cast<void>(restarting);
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;
  static constexpr std::array<std::string_view, 6> kAxes = {"zyx", "zxy", "yzx",
                                                             "yxz", "xzy", "xyz"};
  for (const std::string_view axes : kAxes) {
    const voxloom::OpenedSource opened = voxloom::OpenNpy(voxloom::fuzz::InputPath(), axes);
    Check(opened.outcome.ok() == (opened.source != nullptr), "a source exactly when ok");
    if (!opened.source) {
      Check(!opened.outcome.reason.empty(), "a refusal says why");
      continue;
    }
    const std::array<std::int32_t, 3> sizes = opened.source->Sizes();
    Check(sizes[0] >= 1 && sizes[1] >= 1 && sizes[2] >= 1, "sizes of at least 1");
    const std::uint64_t cells = std::uint64_t(sizes[0]) * sizes[1] * sizes[2];
    Check(cells <= voxloom::kMaxCells, "no more cells than can be held");
    const std::size_t sampleBytes = voxloom::SampleBytes(opened.source->Type());
    const std::uint64_t offset = SamplesOffset(data, size);
    Check(offset != 0 && offset + cells * sampleBytes == size,
          "the file is exactly its header and its samples");
    if (cells > kReadCells) continue;
    const std::size_t sliceBytes = std::size_t(sizes[0]) * sizes[1] * sampleBytes;
    std::vector<std::byte> slice(sliceBytes), again(sliceBytes);
    for (std::int32_t z = sizes[2] - 1; z >= 0; --z) {
      voxloom::LoadResult failure;
      Check(opened.source->ReadSlice(z, slice, failure), "a slice reads: " + failure.reason);
      Check(opened.source->ReadSlice(z, again, failure) && slice == again,
            "a slice reads the same twice");
    }
  }
  return 0;
}
