#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/save/save.h"
#include "core/text/read_settings.h"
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

// How a df3 file is laid out from a volume: the layers of y in reverse order when flipY (as
// FlipY leaves them), then inside a border of pad zero cells on each face (as PadVolume).
struct Df3Shape {
  std::int32_t pad = 0;
  bool flipY = false;
};

// What the load behind which a df3 file is written does: it fills the volume, telling
// cellsFinal (to be put into its read settings) how far, and returns whether it succeeded and
// its file may be named. It runs on a thread of its own.
using Df3Load = std::function<bool(const FinalCells& cellsFinal)>;

// Saves the df3 file of volume, laid out as shape says, while load fills the volume: the
// header once the sizes are known, then each stretch of the file as soon as its cells are
// final (every cell unflipped, whole z layers flipped), into the save's temporary file, whose
// writeback is started as it grows. It is the one save (SaveFile), with every promise it
// makes: the file takes its name only once load succeeded and every byte is on disk, and a
// load that fails or a keepGoing that turns false part-way leaves nothing and the old file as
// it was. Where a part-written file could not be thrown away (a device, a file rewritten in
// place) the load is waited for first. keepGoing, when set, is asked between stretches while
// the load goes on; once it is done, the file is finished. saving, when set, is called once the
// load has told the sizes, just before the file is begun: until then nothing is written.
//
// Returns nothing when nothing was saved for the load's sake: it failed, keepGoing turned
// false, or the laid-out sizes cannot be a df3 file's (the caller then tells why, from the
// volume that load left: a failed load, a too large border); else the save's result.
std::optional<SaveResult> WriteDf3BehindLoad(const std::filesystem::path& path, Volume& volume,
                                             const Df3Shape& shape, ExistingFile existing,
                                             const Df3Load& load,
                                             const std::function<bool()>& keepGoing = {},
                                             const std::function<void()>& saving = {});
// What WriteDf3 saves of volume, for a caller that saves it through SaveFile itself: the
// contents refer to volume, which must outlive them. Nothing, with why in refused
// (kSizeOutOfRange), when a size lies above 65535.
std::optional<FileContents> Df3Contents(const Volume& volume, SaveResult& refused);

}  // namespace voxloom
