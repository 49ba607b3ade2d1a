#pragma once

#include <cstdint>
#include <string>

#include "core/df3_writer.h"
#include "core/save/save.h"

namespace voxloom::detail {

// The whole df3 file of header and cells: its length, and the call that writes the header
// and then the cells through writeCells, which puts exactly cellBytes bytes. Every depth's
// writer hands its cells to SaveFile this way.
FileContents Df3Contents(const Df3Header& header, std::uint64_t cellBytes,
                         ContentWriter writeCells);

// Why sizes that a header cannot hold cannot be written.
std::string SizeOutOfRangeReason(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace voxloom::detail
