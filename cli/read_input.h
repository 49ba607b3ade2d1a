#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/parallel_read_settings.h"
#include "core/voxel_text_reader.h"
#include "core/voxel_volume.h"

namespace voxloom::cli {

// Reads the input the user named ("-" for standard input) into volume with the core's reader,
// on readerThreads threads when the file is big enough, telling progress the bytes consumed.
LoadResult ReadInput(const std::string& input, VoxelVolume& volume, unsigned readerThreads,
                     ReadProgress progress);

// The input's size in bytes, or nothing for standard input and for what cannot be told.
std::optional<std::uint64_t> InputSize(const std::string& input);

}  // namespace voxloom::cli
