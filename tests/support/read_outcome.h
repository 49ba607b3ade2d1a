#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/text/read_settings.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/voxel_volume.h"

namespace voxloom::test {

// All that a read leaves behind: what it returned and the volume it filled.
struct ReadOutcome {
  LoadResult result;
  VoxelVolume volume;
};

// Reads path with settings into a fresh volume whose grids are limited to cellLimit cells.
ReadOutcome ReadWith(const std::filesystem::path& path, const ParallelReadSettings& settings,
                     std::size_t cellLimit);

// What differs between two outcomes, in a few words ("flags", "sizes", "cells", or the two
// descriptions); empty when they are the same in every field and every cell.
std::string OutcomeDifference(const ReadOutcome& actual, const ReadOutcome& expected);

}  // namespace voxloom::test
