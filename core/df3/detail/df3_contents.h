#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/save/save.h"

namespace voxloom::detail {

// The whole df3 file of sizes x, y, z: its length, and the call that writes the header and then
// the cells through writeCells, which puts exactly cellBytes bytes. Nothing, with why in
// refusal, when a size lies outside 0..65535. Every depth's writer hands its cells to SaveFile
// this way.
std::optional<FileContents> Df3Contents(std::int32_t x, std::int32_t y, std::int32_t z,
                                        std::uint64_t cellBytes, ContentWriter writeCells,
                                        std::string& refusal);

}  // namespace voxloom::detail
