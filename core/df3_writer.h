#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/voxel_volume.h"

namespace voxloom {

// The six header bytes of a df3 file in file order: x high, x low, y high, y low, z high,
// z low (three unsigned 16-bit sizes, most significant byte first).
using Df3Header = std::array<std::uint8_t, 6>;

// The header for the given sizes, or nothing when a size lies outside 0..65535.
std::optional<Df3Header> MakeDf3Header(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

// Writes volume as a df3 file: the header of XDim, YDim, ZDim, then one byte per cell in
// CellIndex order, 6 + XDim * YDim * ZDim bytes in all.
//
// Fails, touching nothing, when a size lies outside 0..65535 or when the declared cells do not
// all lie inside the grid (sizes left disagreeing with the grid by a failed load).
//
// A regular file (or a missing one) is replaced safely: the bytes go to a temporary file in the
// same folder, which is renamed over the target only once every write, the flush and the close
// have succeeded. On any failure the temporary is removed and the target is left exactly as it
// was, or absent. A symbolic link is followed and kept; a replaced file keeps its permission
// bits. A target that exists and is not a regular file (a device, a FIFO) is written directly.
// No exception escapes.
bool WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume);

}  // namespace voxloom
