#include "core/df3_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "core/detail/df3_output.h"
#include "core/detail/kernel_hints.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMaxDf3Size = 65535;
// Deeper chains than this are loops, as the kernel also judges.
constexpr int kMaxLinkHops = 40;
constexpr int kTemporaryNameAttempts = 16;

SaveResult Failed(SaveFailure failure, std::string reason) {
  return {false, failure, std::move(reason)};
}

// The failure the system's error number stands for, with its own text after what was tried.
SaveResult FailedWithErrno(const std::string& what, int error) {
  SaveFailure failure = SaveFailure::kNotWritable;
  switch (error) {
    case ENOENT: failure = SaveFailure::kFolderMissing; break;
    case EACCES:
    case EPERM: failure = SaveFailure::kPermissionDenied; break;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: failure = SaveFailure::kDiskFull; break;
    case EROFS: failure = SaveFailure::kReadOnly; break;
    case ELOOP: failure = SaveFailure::kLinkLoop; break;
    default: break;
  }
  return Failed(failure, what + ": " + std::strerror(error));
}

// True when every cell the sizes declare lies inside the grid.
bool GridHoldsDeclaredCells(const VoxelVolume& volume) {
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Writes the declared cells of volume, one byte each in CellIndex order.
bool WriteCells(std::FILE* file, const VoxelVolume& volume) {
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

// Writes header and body to file, checking every write and the flush; the caller closes.
bool WriteContents(std::FILE* file, const Df3Header& header, const Df3Body& body) {
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
  if (!body.write(file)) return false;
  return std::fflush(file) == 0;
}

// Writes an open file and closes it; true only when the close succeeded too.
bool WriteAndClose(std::FILE* file, const Df3Header& header, const Df3Body& body) {
  if (file == nullptr) return false;
  const bool written = WriteContents(file, header, body);
  // A full disk often shows only when the last buffer goes out at close.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

// The file a path names once every symbolic link on it is followed, which need not exist.
fs::path FollowLinks(fs::path path) {
  std::error_code error;
  for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(path, error); ++hop) {
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// Replaces target by a complete new file, or leaves it exactly as it was.
bool ReplaceFile(const fs::path& target, const Df3Header& header, const Df3Body& body) {
  std::error_code error;
  const fs::file_status existing = fs::status(target, error);
  std::random_device entropy;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const fs::path temporary =
        target.parent_path() / ("." + target.filename().string() + "." +
                                std::to_string(entropy()) + ".tmp");
    // "x": the name is ours alone, or the open fails and another name is tried.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (file == nullptr) {
      if (fs::exists(temporary, error)) continue;
      return false;
    }
    // Reserved at once, the file is written and later freed faster than grown block by block.
    ReserveFileSpace(file, header.size() + body.size);
    bool done = WriteAndClose(file, header, body);
    if (done && fs::is_regular_file(existing)) {
      fs::permissions(temporary, existing.permissions(), error);
      done = !error;
    }
    if (done) {
      fs::rename(temporary, target, error);
      done = !error;
    }
    if (!done) fs::remove(temporary, error);
    return done;
  }
  return false;
}

// The header, or why the volume cannot be written at all.
SaveResult CheckWritable(const VoxelVolume& volume, std::optional<Df3Header>& header) {
  header = MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim());
  if (!header) return SizeOutOfRange(volume.XDim(), volume.YDim(), volume.ZDim());
  if (!GridHoldsDeclaredCells(volume)) {
    return Failed(SaveFailure::kGridMismatch, "the sizes do not match the cells held");
  }
  return {true, SaveFailure::kNone, {}};
}

bool Write(const fs::path& path, const Df3Header& header, const Df3Body& body) {
  const fs::path target = FollowLinks(path);
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  // A device or a FIFO cannot be replaced by renaming; it is the destination itself.
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    return WriteAndClose(std::fopen(target.c_str(), "wb"), header, body);
  }
  if (fs::is_directory(status)) return false;
  return ReplaceFile(target, header, body);
}

// The body of the 8-bit file: one byte per declared cell.
Df3Body BodyOf(const VoxelVolume& volume) {
  const auto cells = [](std::int32_t size) { return static_cast<std::uint64_t>(size); };
  return {cells(volume.XDim()) * cells(volume.YDim()) * cells(volume.ZDim()),
          [&volume](std::FILE* file) { return WriteCells(file, volume); }};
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
    errno = 0;
    if (Write(path, header, body)) return {true, SaveFailure::kNone, {}};
    return FailedWithErrno("cannot write " + path.string(), errno != 0 ? errno : EIO);
  } catch (const std::exception&) {
    // Path arithmetic and random_device may throw; a save that cannot be made simply fails.
    return Failed(SaveFailure::kNotWritable, "cannot write " + path.string());
  }
}

SaveResult WriteDf3Stream(std::FILE* stream, const Df3Header& header, const Df3Body& body) {
  errno = 0;
  if (WriteContents(stream, header, body)) return {true, SaveFailure::kNone, {}};
  return FailedWithErrno("cannot write the output", errno != 0 ? errno : EIO);
}

SaveResult SizeOutOfRange(std::int32_t x, std::int32_t y, std::int32_t z) {
  return Failed(SaveFailure::kSizeOutOfRange, "a size of " + std::to_string(x) + " x " +
                                                  std::to_string(y) + " x " + std::to_string(z) +
                                                  " lies outside 0..65535");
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
