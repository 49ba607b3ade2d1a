#pragma once

#include <cstdio>
#include <filesystem>

#include "core/volume/volume.h"
#include "core/df3/df3_writer.h"

namespace voxloom {

// Writes volume as a df3 file of its depth: the header of its sizes, then 1, 2 or 4 bytes per
// cell, most significant byte first, in CellIndex order; 6 + cells * bytes in all, which is how
// POV-Ray tells the depth. Fails, touching nothing, when a size lies above 65535. The file is
// saved by SaveFile, as WriteDf3 of a VoxelVolume is, with the same failures.
SaveResult WriteDf3(const std::filesystem::path& path, const DeepVolume& volume,
                    ExistingFile existing = ExistingFile::kReplace);

// Writes the same bytes to an open stream and flushes it; the stream is left open.
SaveResult WriteDf3(std::FILE* stream, const DeepVolume& volume);

}  // namespace voxloom
