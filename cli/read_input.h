#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/text/read_settings.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/volume.h"

namespace voxloom::cli {

// The path the core reads for the input the user named ("-" for standard input).
std::filesystem::path InputPath(const std::string& input);

// The layout voxloom-cli reads text in: blank-separated or not, and with # comments always.
TextLayout InputLayout(bool blankSeparated);

// The reader's settings for text in layout on readerThreads threads, telling progress the
// bytes consumed.
ParallelReadSettings InputReadSettings(unsigned readerThreads, ReadProgress progress,
                                       const TextLayout& layout);

// Reads the input the user named ("-" for standard input) into volume with the core's reader,
// in layout, on readerThreads threads when the file is big enough, telling progress the bytes
// consumed.
LoadResult ReadInput(const std::string& input, Volume& volume, unsigned readerThreads,
                     ReadProgress progress, const TextLayout& layout);

// The input's size in bytes, or nothing for standard input and for what cannot be told.
std::optional<std::uint64_t> InputSize(const std::string& input);

}  // namespace voxloom::cli
