// Feeds arbitrary bytes to the reader the way a file reaches it (written to disk, then read),
// once on one thread and once split into tiny chunks over several, and traps on any difference
// between the two; then saves what was loaded, so the writer sees every input too, failed loads
// included: sizes left over a grid that was never resized to them, zero sizes beside huge ones.
// The same is done for the reading of real values through a range into deeper cells, and for
// the finding of their range. The bytes are also handed straight to the block parsers of 8-bit
// cells, which must give what the field scanner gives, field by field.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/deep_df3_writer.h"
#include "core/deep_text_reader.h"
#include "core/df3_writer.h"
#include "core/voxel_text_reader.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/field_parse_comparison.h"
#include "tests/support/read_outcome.h"

namespace {

using voxloom::DeepVolume;
using voxloom::Df3Depth;
using voxloom::LoadResult;
using voxloom::ParallelReadSettings;
using voxloom::RangeResult;
using voxloom::fuzz::InputPath;

// Keeps the fuzzer's memory small: sizes beyond it fail the way an allocation failure does.
constexpr std::size_t kFuzzCellLimit = std::size_t{1} << 22;

// True when the save of volume must succeed: sizes in 0..65535, and every declared cell in the
// grid (none at all when a size is 0).
bool SaveMustSucceed(const voxloom::VoxelVolume& volume) {
  if (!voxloom::MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim())) return false;
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Saves volume to memory and traps unless the outcome is the one its sizes and grid call for:
// on success exactly the header and the declared cells, row by row; on failure nothing written
// and a reason. Saving to a path (here a device) must decide the same way.
void CheckSave(const voxloom::VoxelVolume& volume) {
  char* bytes = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&bytes, &length);
  if (memory == nullptr) return;
  const voxloom::SaveResult saved = voxloom::WriteDf3(memory, volume);
  std::fclose(memory);
  const std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
  if (saved.ok != SaveMustSucceed(volume) || saved.ok != saved.reason.empty()) __builtin_trap();
  if (!saved.ok) {
    if (length != 0) __builtin_trap();
  } else {
    const auto header = *voxloom::MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim());
    const std::uint64_t cells = std::uint64_t(volume.XDim()) * std::uint64_t(volume.YDim()) *
                                std::uint64_t(volume.ZDim());
    if (length != header.size() + cells || std::memcmp(bytes, header.data(), header.size()) != 0) {
      __builtin_trap();
    }
    const char* row = bytes + header.size();
    const auto rowLength = static_cast<std::size_t>(volume.XDim());
    for (std::int32_t z = 0; cells != 0 && z < volume.ZDim(); ++z) {
      for (std::int32_t y = 0; y < volume.YDim(); ++y, row += rowLength) {
        if (std::memcmp(row, volume.VoxelData().data() + volume.CellIndex(0, y, z),
                        rowLength) != 0) {
          __builtin_trap();
        }
      }
    }
  }
  if (voxloom::WriteDf3("/dev/null", volume).ok != saved.ok) __builtin_trap();
}

bool SameOutcome(const LoadResult& a, const DeepVolume& volumeA, const LoadResult& b,
                 const DeepVolume& volumeB) {
  if (a.ok != b.ok || a.Describe() != b.Describe() ||
      a.clampedCells != b.clampedCells || volumeA.CellCount() != volumeB.CellCount()) {
    return false;
  }
  for (std::size_t i = 0; i < volumeA.CellCount(); ++i) {
    if (volumeA.CellValue(i) != volumeB.CellValue(i)) return false;
  }
  return true;
}

// The real-valued reads: through a range taken from the input into cells of a depth taken
// from it, and the finding of the range, each on one thread and split.
void CompareRealReads(const std::uint8_t* data, std::size_t size,
                      const ParallelReadSettings& split) {
  const Df3Depth depths[] = {Df3Depth::k8, Df3Depth::k16, Df3Depth::k32};
  const Df3Depth depth = depths[size == 0 ? 0 : data[0] % 3];
  const voxloom::ValueRange range{-1.5, size < 2 ? 1.0 : 0.25 * data[1]};

  DeepVolume volume(depth, kFuzzCellLimit);
  const LoadResult mapped =
      voxloom::ReadVoxelText(InputPath(), volume, range, ParallelReadSettings::OneThread());
  if (mapped.ok != mapped.reason.empty()) __builtin_trap();
  DeepVolume splitVolume(depth, kFuzzCellLimit);
  const LoadResult splitMapped =
      voxloom::ReadVoxelText(InputPath(), splitVolume, range, split);
  if (!SameOutcome(mapped, volume, splitMapped, splitVolume)) __builtin_trap();

  const RangeResult found = voxloom::FindValueRange(InputPath(), ParallelReadSettings::OneThread());
  const RangeResult splitFound = voxloom::FindValueRange(InputPath(), split);
  if (found.load.Describe() != splitFound.load.Describe() ||
      found.range.min != splitFound.range.min || found.range.max != splitFound.range.max) {
    __builtin_trap();
  }
  // A text whose range was found is read through a range as well, short of a grid too large.
  if (found.load.ok && found.range.min > found.range.max) __builtin_trap();
  if (found.load.ok && !mapped.ok && mapped.failure != voxloom::LoadFailure::kNoMemory) {
    __builtin_trap();
  }

  if (mapped.ok) voxloom::WriteDf3("/dev/null", volume);
}

// The block parsers against the field scanner on the bytes as one text, ended or cut after a
// separator as a chunk is (the text must then end with one).
void CompareBlockParsers(const std::uint8_t* data, std::size_t size) {
  using Cells = voxloom::WholeCells<std::uint8_t>;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool endsAfterSeparator =
      !text.empty() && voxloom::FieldScanner::IsSeparator(text.back());
  for (const bool endsText : {true, false}) {
    if (!endsText && !endsAfterSeparator) continue;
    const auto expected = voxloom::test::ScanFields<Cells>(text, endsText);
    for (const voxloom::ByteClassifier classifier : voxloom::test::Classifiers()) {
      if (voxloom::test::ParseFields<Cells>(text, endsText, classifier) != expected) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;

  const auto single = voxloom::test::ReadWith(InputPath(), ParallelReadSettings::OneThread(),
                                              kFuzzCellLimit);
  // A failure must always say why, and success never carries a reason.
  if (single.result.ok != single.result.reason.empty()) __builtin_trap();

  // Chunk sizes from 1 byte up, taken from the input so that the fuzzer explores the cuts.
  const std::size_t chunkSize = 1 + (size == 0 ? 0u : data[size - 1] % 97u);
  const auto splitSettings = ParallelReadSettings::Split(chunkSize, 3);
  const auto split = voxloom::test::ReadWith(InputPath(), splitSettings, kFuzzCellLimit);
  if (!voxloom::test::OutcomeDifference(split, single).empty()) __builtin_trap();

  CheckSave(single.volume);
  CompareRealReads(data, size, splitSettings);
  CompareBlockParsers(data, size);
  return 0;
}
