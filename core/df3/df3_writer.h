#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/save/save.h"
#include "core/volume/volume.h"
#include "core/volume/voxel_volume.h"

namespace voxloom {

// The six header bytes of a df3 file in file order: x high, x low, y high, y low, z high,
// z low (three unsigned 16-bit sizes, most significant byte first).
using Df3Header = std::array<std::uint8_t, 6>;

// The header for the given sizes, or nothing when a size lies outside 0..65535.
std::optional<Df3Header> MakeDf3Header(std::int32_t x, std::int32_t y, std::int32_t z) noexcept;

// Why sizes cannot be those of a df3 file, "a size of X x Y x Z lies outside 0..65535", as a
// save of them fails; empty when they can.
std::string Df3SizeProblem(std::int32_t x, std::int32_t y, std::int32_t z);

// Writes volume as a df3 file: the header of XDim, YDim, ZDim, then one byte per cell in
// CellIndex order, 6 + XDim * YDim * ZDim bytes in all. A zero size declares no cells, so such
// a volume gives the header alone, whatever the other sizes and the grid are.
//
// Fails, touching nothing, when a size lies outside 0..65535 or when the declared cells do not
// all lie inside the grid (sizes left disagreeing with the grid by a failed load).
//
// The file is saved by SaveFile, with every promise it makes; existing says what becomes of a
// file already at path.
SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume,
                    ExistingFile existing = ExistingFile::kReplace);

// Writes the same bytes to an open stream (standard output, say) and flushes it; the stream is
// left open. Fails, writing nothing, on the same size checks as above.
SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume);

// Writes volume as a df3 file of its depth: the header of its sizes, then 1, 2 or 4 bytes per
// cell, most significant byte first, in CellIndex order; 6 + cells * bytes in all, which is how
// POV-Ray tells the depth. Fails, touching nothing, when a size lies above 65535. The file is
// saved by SaveFile, as the window's volume is, with the same failures.
SaveResult WriteDf3(const std::filesystem::path& path, const Volume& volume,
                    ExistingFile existing = ExistingFile::kReplace);

// Writes the same bytes to an open stream and flushes it; the stream is left open.
SaveResult WriteDf3(std::FILE* stream, const Volume& volume);

}  // namespace voxloom
