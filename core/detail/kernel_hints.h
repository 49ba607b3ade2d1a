#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace voxloom {

// Requests to the operating system that change only how fast large blocks are handled. Each
// is a hint: where the system does not support it, or refuses it, nothing changes.

// Asks for the block's memory to be backed by huge pages when it is first written, so that a
// grid of many megabytes is faulted in a few hundred times instead of once per 4 KiB. The
// block stays lazily allocated.
void AdviseHugePages(void* block, std::size_t size) noexcept;

// Reserves size bytes for a file that is about to be written from its start, so that the file
// system allocates it in one go rather than while it grows, and frees it as cheaply when it is
// replaced. The file's length becomes size; the caller writes that many bytes or discards it.
void ReserveFileSpace(std::FILE* file, std::uint64_t size) noexcept;

}  // namespace voxloom
