#include "core/df3_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "core/detail/content_writer.h"
#include "core/detail/df3_output.h"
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

// The body of the 8-bit file: one byte per declared cell. The sizes are known to be
// non-negative once a header was built.
Df3Body BodyOf(const VoxelVolume& volume) {
  const auto cells = [](std::int32_t size) { return static_cast<std::uint64_t>(size); };
  return {cells(volume.XDim()) * cells(volume.YDim()) * cells(volume.ZDim()),
          [&volume](std::FILE* file) { return WriteCells(file, volume); }};
}

// Writes header and body to file, checking every write and the flush; the caller closes.
bool WriteContents(std::FILE* file, const Df3Header& header, const Df3Body& body) {
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
  if (!body.write(file)) return false;
  return std::fflush(file) == 0;
}

// The header, or why the volume cannot be written at all.
SaveResult CheckWritable(const VoxelVolume& volume, std::optional<Df3Header>& header) {
  header = MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim());
  if (!header) return SizeOutOfRange(volume.XDim(), volume.YDim(), volume.ZDim());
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

SaveResult Write(const fs::path& path, const Df3Header& header, const Df3Body& body) {
  SaveTarget target;
  if (SaveResult found = FindSaveTarget(path, target); !found.ok) return found;
  const ContentWriter write = [&](std::FILE* file) { return WriteContents(file, header, body); };
  if (target.existing && S_ISDIR(target.existing->st_mode)) {
    return CannotWrite(path.string(), EISDIR);
  }
  if (target.existing && !S_ISREG(target.existing->st_mode)) return WriteDirectly(path, write);
  return ReplaceFile(target, path.string(), header.size() + body.size, write);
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

SaveResult WriteDf3File(const std::filesystem::path& path, const Df3Header& header,
                        const Df3Body& body) {
  try {
    return Write(path, header, body);
  } catch (const std::exception&) {
    // Only building the texts and paths can throw, when memory runs out.
    return SaveFailed(SaveFailure::kNotWritable, "cannot write " + path.string());
  }
}

SaveResult WriteDf3Stream(std::FILE* stream, const Df3Header& header, const Df3Body& body) {
  errno = 0;
  if (WriteContents(stream, header, body)) return Saved();
  return CannotWrite("the output", errno != 0 ? errno : EIO);
}

SaveResult SizeOutOfRange(std::int32_t x, std::int32_t y, std::int32_t z) {
  return SaveFailed(SaveFailure::kSizeOutOfRange, "a size of " + std::to_string(x) + " x " +
                                                      std::to_string(y) + " x " +
                                                      std::to_string(z) + " lies outside 0..65535");
}

SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume) {
  std::optional<Df3Header> header;
  if (SaveResult checked = CheckWritable(volume, header); !checked.ok) return checked;
  return WriteDf3File(path, *header, BodyOf(volume));
}

SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume) {
  std::optional<Df3Header> header;
  if (SaveResult checked = CheckWritable(volume, header); !checked.ok) return checked;
  return WriteDf3Stream(stream, *header, BodyOf(volume));
}

}  // namespace voxloom
