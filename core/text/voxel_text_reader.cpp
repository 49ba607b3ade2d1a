/*
 * Joins the shared text reader, ReadValueText, to the places its values can go: the window's
 * volume, a deep volume of any depth, or a bare search for the smallest and largest value. Each
 * entry point builds a target on its own stack and passes it on with the kind of field to parse.
 * The target supplies the sink that takes the values, and what a sink has gathered is copied into
 * the result after the read. The reads run inside Guarded, so running out of memory comes back as
 * a LoadResult.
 */
#include "core/text/voxel_text_reader.h"

#include <new>
#include <optional>
#include <type_traits>

#include "core/text/detail/cell_sinks.h"
#include "core/text/detail/value_text_read.h"

namespace voxloom {
namespace {

using detail::GridSink;
using detail::MappedGridSink;
using detail::RangeSink;
using detail::ReadValueText;
using detail::RealValues;
using detail::WholeCells;

// The window's volume as the target of a read: sizes by SetDims, the grid by Resize.
class VolumeTarget {
 public:
  explicit VolumeTarget(VoxelVolume& volume) noexcept : volume_(volume) {}

  void SetDims(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
    volume_.SetDims(x, y, z);
  }
  // Null means the grid could not be sized. Otherwise the pointer leads into this target, which
  // must outlive its use.
  GridSink<Cell>* MakeSink(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
    if (!volume_.Resize(x, y, z)) return nullptr;
    sink_.emplace(volume_.MutableVoxelData());
    return &*sink_;
  }

 private:
  VoxelVolume& volume_;
  std::optional<GridSink<Cell>> sink_;
};

// A deep volume as the target of a read: sized once all three sizes are known.
template <DepthCell Cell, class Sink>
class DeepTarget {
 public:
  DeepTarget(Volume& volume, const RangeMapping* mapping) noexcept
      : volume_(volume), mapping_(mapping) {}

  // Nothing is stored ahead of the grid: Resize alone changes the volume's sizes.
  void SetDims(std::int32_t, std::int32_t, std::int32_t) noexcept {}
  Sink* MakeSink(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
    if (!volume_.Resize(x, y, z)) return nullptr;
    // Only a mapping sink dereferences mapping_, so a plain GridSink may come with a null one.
    if constexpr (std::is_same_v<Sink, GridSink<Cell>>) {
      sink_.emplace(volume_.MutableCells<Cell>());
    } else {
      sink_.emplace(volume_.MutableCells<Cell>(), *mapping_);
    }
    return &*sink_;
  }
  // Empty until MakeSink has succeeded, so test it before use after a read that may have failed.
  const std::optional<Sink>& Made() const noexcept { return sink_; }

 private:
  Volume& volume_;
  const RangeMapping* mapping_;
  std::optional<Sink> sink_;
};

// Nothing but the count of the cells, for finding a range.
class RangeTarget {
 public:
  void SetDims(std::int32_t, std::int32_t, std::int32_t) noexcept {}
  RangeSink* MakeSink(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
    // No Resize runs here to refuse a huge volume, so the count is checked by hand.
    const std::optional<std::size_t> count = CountCells(x, y, z);
    if (!count || *count > kMaxCells) return nullptr;
    sink_.emplace(*count);
    return &*sink_;
  }
  const std::optional<RangeSink>& Made() const noexcept { return sink_; }

 private:
  std::optional<RangeSink> sink_;
};

// Runs read, turning an allocation failure into the result's failure.
template <class Read>
LoadResult Guarded(Read&& read) {
  // Declared outside the try, so whatever the read filled in before an allocation failed is still
  // returned.
  LoadResult result;
  try {
    read(result);
  } catch (const std::bad_alloc&) {
    // Only the read buffers and the texts of a message allocate; the grid never throws.
    result.failure = LoadFailure::kNoMemory;
    result.reason = "out of memory";
  }
  return result;
}

template <DepthCell Cell>
LoadResult ReadWhole(const std::filesystem::path& path, Volume& volume,
                     const ParallelReadSettings& settings) {
  return Guarded([&](LoadResult& result) {
    DeepTarget<Cell, GridSink<Cell>> target(volume, nullptr);
    ReadValueText<WholeCells<Cell>>(path, target, result, settings);
  });
}

template <DepthCell Cell>
LoadResult ReadMapped(const std::filesystem::path& path, Volume& volume,
                      const ValueRange& range, const ParallelReadSettings& settings) {
  // RangeMapping relies on this check. For example, -1e308 to 1e308 has finite ends, but their
  // difference overflows a double.
  if (!range.IsMappable()) {
    LoadResult refused;
    refused.failure = LoadFailure::kBadRange;
    refused.reason = "the range's ends are further apart than the largest real number";
    return refused;
  }
  // The target keeps a pointer to this, so it must outlive the read. With range 0 to 10 at depth
  // 8, the value 5 gives 5 * 255 / 10 + 0.5 = 128.
  const RangeMapping mapping(range, kDepthOf<Cell>);
  return Guarded([&](LoadResult& result) {
    DeepTarget<Cell, MappedGridSink<Cell>> target(volume, &mapping);
    ReadValueText<RealValues>(path, target, result, settings);
    // Runs after a read that reported a failure too, counting the values clamped before it
    // stopped; no sink exists if the grid was never sized.
    if (target.Made()) result.clampedCells += target.Made()->ClampedCells();
  });
}

}  // namespace

std::string LoadResult::Describe() const {
  // Lines count from 1, so 0 marks a failure without a place in the text.
  if (line == 0) return reason;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

LoadResult ReadVoxelText(const std::filesystem::path& path, VoxelVolume& volume) {
  return ReadVoxelText(path, volume, ParallelReadSettings());
}

LoadResult ReadVoxelText(const std::filesystem::path& path, VoxelVolume& volume,
                         const ParallelReadSettings& settings) {
  return Guarded([&](LoadResult& result) {
    VolumeTarget target(volume);
    ReadValueText<WholeCells<Cell>>(path, target, result, settings);
  });
}

LoadResult ReadVoxelText(const std::filesystem::path& path, Volume& volume,
                         const ParallelReadSettings& settings) {
  // Only the type of cells is used, to pick the depth at compile time; the sink fetches the cells
  // again after Resize.
  return volume.Visit([&](auto cells) {
    return ReadWhole<CellOf<decltype(cells)>>(path, volume, settings);
  });
}

LoadResult ReadVoxelText(const std::filesystem::path& path, Volume& volume,
                         const ValueRange& range, const ParallelReadSettings& settings) {
  return volume.Visit([&](auto cells) {
    return ReadMapped<CellOf<decltype(cells)>>(path, volume, range, settings);
  });
}

LoadResult FindValueRange(const std::filesystem::path& path,
                          const ParallelReadSettings& settings) {
  return Guarded([&](LoadResult& result) {
    RangeTarget target;
    ReadValueText<RealValues>(path, target, result, settings);
    // Success implies that a sink was made, so Made() needs no test here; a failed read reports no
    // partial range.
    if (result.ok()) result.foundRange = target.Made()->Range();
  });
}

}  // namespace voxloom
