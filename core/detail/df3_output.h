#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/detail/content_writer.h"
#include "core/df3_writer.h"

namespace voxloom {

// What follows the header of a df3 file: its length in bytes, and the call that writes exactly
// those bytes to an open file, returning false when a write fails. Every depth's writer hands
// its cells over this way, so that all of them share one safe replace.
struct Df3Body {
  std::uint64_t size = 0;
  ContentWriter write;
};

// Writes header and body to path as WriteDf3 describes: a regular file by the safe replace,
// a device or a FIFO directly.
SaveResult WriteDf3File(const std::filesystem::path& path, const Df3Header& header,
                        const Df3Body& body);

// Writes header and body to an open stream and flushes it; the stream is left open.
SaveResult WriteDf3Stream(std::FILE* stream, const Df3Header& header, const Df3Body& body);

// The failure of sizes a header cannot hold.
SaveResult SizeOutOfRange(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace voxloom
