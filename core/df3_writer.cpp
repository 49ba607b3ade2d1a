#include "core/df3_writer.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/detail/df3_output.h"

namespace voxloom {
namespace {

constexpr std::int32_t kMaxDf3Size = 65535;

// True when every cell the sizes declare lies inside the grid. A zero size declares no cells.
bool GridHoldsDeclaredCells(const VoxelVolume& volume) {
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Writes the declared cells of volume, one byte each in CellIndex order.
bool WriteCells(std::FILE* file, const VoxelVolume& volume) {
  // A zero size declares no cells: nothing follows the header, however large the other sizes
  // are, and no row of theirs is walked.
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  const std::span<const std::uint8_t> cells = volume.VoxelData();
  if (volume.GridMatchesDims()) {
    return std::fwrite(cells.data(), 1, cells.size(), file) == cells.size();
  }
  // A grid larger than the sizes: the declared cells are the leading part of each row.
  const auto rowLength = static_cast<std::size_t>(volume.XDim());
  for (std::int32_t z = 0; z < volume.ZDim(); ++z) {
    for (std::int32_t y = 0; y < volume.YDim(); ++y) {
      const std::uint8_t* row = cells.data() + volume.CellIndex(0, y, z);
      if (std::fwrite(row, 1, rowLength, file) != rowLength) return false;
    }
  }
  return true;
}

// The 8-bit file: one byte per declared cell after the header, which exists once the sizes
// are known to be non-negative.
FileContents ContentsOf(const Df3Header& header, const VoxelVolume& volume) {
  const auto cells = [](std::int32_t size) { return static_cast<std::uint64_t>(size); };
  return detail::Df3Contents(
      header, cells(volume.XDim()) * cells(volume.YDim()) * cells(volume.ZDim()),
      [&volume](std::FILE* file) { return WriteCells(file, volume); });
}

// The header, or why the volume cannot be written at all.
std::optional<Df3Header> CheckWritable(const VoxelVolume& volume, SaveResult& refused) {
  const std::optional<Df3Header> header =
      MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim());
  if (!header) {
    refused = {false, SaveFailure::kSizeOutOfRange,
               detail::SizeOutOfRangeReason(volume.XDim(), volume.YDim(), volume.ZDim())};
    return header;
  }
  if (!GridHoldsDeclaredCells(volume)) {
    refused = {false, SaveFailure::kGridMismatch, "the sizes do not match the cells held"};
    return std::nullopt;
  }
  return header;
}

}  // namespace

std::optional<Df3Header> MakeDf3Header(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  Df3Header header{};
  const std::int32_t sizes[] = {x, y, z};
  for (std::size_t i = 0; i < 3; ++i) {
    if (sizes[i] < 0 || sizes[i] > kMaxDf3Size) return std::nullopt;
    header[2 * i] = static_cast<std::uint8_t>(sizes[i] / 256);
    header[2 * i + 1] = static_cast<std::uint8_t>(sizes[i] - 256 * (sizes[i] / 256));
  }
  return header;
}

namespace detail {

FileContents Df3Contents(const Df3Header& header, std::uint64_t cellBytes,
                         ContentWriter writeCells) {
  return {header.size() + cellBytes, [header, writeCells = std::move(writeCells)](std::FILE* file) {
            return std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                   writeCells(file);
          }};
}

std::string SizeOutOfRangeReason(std::int32_t x, std::int32_t y, std::int32_t z) {
  return "a size of " + std::to_string(x) + " x " + std::to_string(y) + " x " +
         std::to_string(z) + " lies outside 0..65535";
}

}  // namespace detail

SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume,
                    ExistingFile existing) {
  SaveResult refused;
  const std::optional<Df3Header> header = CheckWritable(volume, refused);
  if (!header) return refused;
  return SaveFile(path, ContentsOf(*header, volume), existing);
}

SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume) {
  SaveResult refused;
  const std::optional<Df3Header> header = CheckWritable(volume, refused);
  if (!header) return refused;
  return SaveFile(stream, ContentsOf(*header, volume));
}

}  // namespace voxloom
