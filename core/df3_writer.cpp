#include "core/df3_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "core/detail/content_writer.h"
#include "core/detail/safe_replace.h"
#include "core/detail/save_failure.h"
#include "core/detail/save_target.h"
#include "core/detail/unique_fd.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMaxDf3Size = 65535;

// True when every cell the sizes declare lies inside the grid. A zero size declares no cells.
bool GridHoldsDeclaredCells(const VoxelVolume& volume) {
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Writes header and cells to file, checking every write and the flush; the caller closes.
bool WriteContents(std::FILE* file, const Df3Header& header, const VoxelVolume& volume) {
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
  // A zero size declares no cells: nothing follows the header, however large the other sizes
  // are, and no row of theirs is walked.
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) {
    return std::fflush(file) == 0;
  }
  const std::span<const std::uint8_t> cells = volume.VoxelData();
  if (volume.GridMatchesDims()) {
    if (std::fwrite(cells.data(), 1, cells.size(), file) != cells.size()) return false;
  } else {
    // A grid larger than the sizes: the declared cells are the leading part of each row.
    const auto rowLength = static_cast<std::size_t>(volume.XDim());
    for (std::int32_t z = 0; z < volume.ZDim(); ++z) {
      for (std::int32_t y = 0; y < volume.YDim(); ++y) {
        const std::uint8_t* row = cells.data() + volume.CellIndex(0, y, z);
        if (std::fwrite(row, 1, rowLength, file) != rowLength) return false;
      }
    }
  }
  return std::fflush(file) == 0;
}

// The length of the file: the header and one byte per declared cell. The sizes are known to
// be non-negative once a header was built.
std::uint64_t Df3FileSize(const Df3Header& header, const VoxelVolume& volume) {
  const auto cells = [](std::int32_t size) { return static_cast<std::uint64_t>(size); };
  return header.size() + cells(volume.XDim()) * cells(volume.YDim()) * cells(volume.ZDim());
}

// The header, or why the volume cannot be written at all.
SaveResult CheckWritable(const VoxelVolume& volume, std::optional<Df3Header>& header) {
  header = MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim());
  if (!header) {
    return SaveFailed(SaveFailure::kSizeOutOfRange,
                      "a size of " + std::to_string(volume.XDim()) + " x " +
                          std::to_string(volume.YDim()) + " x " + std::to_string(volume.ZDim()) +
                          " lies outside 0..65535");
  }
  if (!GridHoldsDeclaredCells(volume)) {
    return SaveFailed(SaveFailure::kGridMismatch, "the sizes do not match the cells held");
  }
  return Saved();
}

// Writes straight into a device or a FIFO, which cannot be replaced by renaming: it is the
// destination itself. The path is opened again so that the kernel follows its links.
SaveResult WriteDirectly(const fs::path& path, const ContentWriter& write) {
  const UniqueFd file(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!file) return CannotWrite(path.string(), errno);
  if (const int error = WriteContentsTo(file.Get(), write); error != 0) {
    return CannotWrite(path.string(), error);
  }
  return Saved();
}

SaveResult Write(const fs::path& path, const Df3Header& header, const VoxelVolume& volume) {
  SaveTarget target;
  if (SaveResult found = FindSaveTarget(path, target); !found.ok) return found;
  const ContentWriter write = [&](std::FILE* file) {
    return WriteContents(file, header, volume);
  };
  if (target.existing && S_ISDIR(target.existing->st_mode)) {
    return CannotWrite(path.string(), EISDIR);
  }
  if (target.existing && !S_ISREG(target.existing->st_mode)) return WriteDirectly(path, write);
  return ReplaceFile(target, path.string(), Df3FileSize(header, volume), write);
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

SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume) {
  std::optional<Df3Header> header;
  if (SaveResult checked = CheckWritable(volume, header); !checked.ok) return checked;
  try {
    return Write(path, *header, volume);
  } catch (const std::exception&) {
    // Only building the texts and paths can throw, when memory runs out.
    return SaveFailed(SaveFailure::kNotWritable, "cannot write " + path.string());
  }
}

SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume) {
  std::optional<Df3Header> header;
  if (SaveResult checked = CheckWritable(volume, header); !checked.ok) return checked;
  errno = 0;
  if (WriteContents(stream, *header, volume)) return Saved();
  return CannotWrite("the output", errno != 0 ? errno : EIO);
}

}  // namespace voxloom
