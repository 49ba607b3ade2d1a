#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/voxel_volume.h"

namespace voxloom {

// The six header bytes of a df3 file in file order: x high, x low, y high, y low, z high,
// z low (three unsigned 16-bit sizes, most significant byte first).
using Df3Header = std::array<std::uint8_t, 6>;

// The header for the given sizes, or nothing when a size lies outside 0..65535.
std::optional<Df3Header> MakeDf3Header(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

// Why a save failed, for programs to test.
enum class SaveFailure : std::uint8_t {
  kNone,              // the save succeeded
  kSizeOutOfRange,    // a size lies outside 0..65535
  kGridMismatch,      // the declared cells do not all lie inside the grid
  kFolderMissing,     // the folder of the path does not exist
  kPermissionDenied,  // the system refused access to the file or its folder
  kDiskFull,          // no space left, or the file-size limit reached (ENOSPC, EFBIG, EDQUOT)
  kReadOnly,          // the file system is mounted read-only
  kLinkLoop,          // the path's symbolic links loop
  kNotWritable,       // any other failure to create, write, sync or rename
};

// The outcome of WriteDf3.
struct SaveResult {
  bool ok = false;
  SaveFailure failure = SaveFailure::kNone;
  // Why, in a few plain words that carry the system's own error text, e.g. "cannot write
  // /data/cloud.df3: Permission denied". Empty when ok.
  std::string reason;
};

// Writes volume as a df3 file: the header of XDim, YDim, ZDim, then one byte per cell in
// CellIndex order, 6 + XDim * YDim * ZDim bytes in all. A zero size declares no cells, so such
// a volume gives the header alone, whatever the other sizes and the grid are.
//
// Fails, touching nothing, when a size lies outside 0..65535 or when the declared cells do not
// all lie inside the grid (sizes left disagreeing with the grid by a failed load).
//
// A regular file, or a missing one, is replaced safely: the bytes go to a temporary file in the
// same folder that nobody else can open (unnamed where the file system allows, else hidden and
// owner-only), which gets the target's permission bits, owner and group before the first byte,
// and takes the target's name only once every byte is written and on disk (fdatasync); the
// folder is synced after the rename. On any failure no temporary is left and the target is as
// it was, or absent. Where the owner or group of the file cannot be kept, the existing file is
// rewritten in place instead, after reserving its room, so that its owner keeps it. An
// append-only folder, where a file can neither be replaced nor a temporary removed, refuses
// the replacing of a file before anything is written.
//
// A failure's reason reads "cannot write PATH: " and the system's own text, PATH as given.
//
// A symbolic link is followed by the kernel, with its checks (fs.protected_symlinks), and the
// file it reaches is replaced while the link stays; a loop of links fails with the system's
// "Too many levels of symbolic links". A target that exists and is not a regular file (a
// device, a FIFO) is written directly. A size beyond the process's file-size limit fails with
// kDiskFull before anything is written. No exception escapes.
SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume);

// Writes the same bytes to an open stream (standard output, say) and flushes it; the stream is
// left open. Fails, writing nothing, on the same size checks as above.
SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume);

}  // namespace voxloom
