#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/parallel_read_settings.h"
#include "core/voxel_text_reader.h"
#include "core/voxel_volume.h"

namespace voxloom::cli {

// The path the core reads for the input the user named ("-" for standard input).
std::filesystem::path InputPath(const std::string& input);

// The reader's settings for readerThreads threads, telling progress the bytes consumed.
ParallelReadSettings InputReadSettings(unsigned readerThreads, ReadProgress progress);

// Reads the input the user named ("-" for standard input) into volume with the core's reader,
// on readerThreads threads when the file is big enough, telling progress the bytes consumed.
LoadResult ReadInput(const std::string& input, VoxelVolume& volume, unsigned readerThreads,
                     ReadProgress progress);

// The input's size in bytes, or nothing for standard input and for what cannot be told.
std::optional<std::uint64_t> InputSize(const std::string& input);

}  // namespace voxloom::cli
