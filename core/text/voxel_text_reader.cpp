#include "core/text/voxel_text_reader.h"

#include <new>
#include <optional>
#include <string>

#include "core/text/detail/cell_sinks.h"
#include "core/text/detail/value_text_read.h"

namespace voxloom {
namespace {

using detail::GridSink;
using detail::ReadValueText;
using detail::WholeCells;

// The window's volume as the target of a read: sizes by SetDims, the grid by Resize.
class VolumeTarget {
 public:
  explicit VolumeTarget(VoxelVolume& volume) noexcept : volume_(volume) {}

  void SetDims(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
    volume_.SetDims(x, y, z);
  }
  GridSink<Cell>* MakeSink(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
    if (!volume_.Resize(x, y, z)) return nullptr;
    sink_.emplace(volume_.MutableVoxelData());
    return &*sink_;
  }

 private:
  VoxelVolume& volume_;
  std::optional<GridSink<Cell>> sink_;
};

void Read(const std::filesystem::path& path, VoxelVolume& volume, LoadResult& result,
          const ParallelReadSettings& settings) {
  VolumeTarget target(volume);
  ReadValueText<WholeCells<std::uint8_t>>(path, target, result, settings);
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
