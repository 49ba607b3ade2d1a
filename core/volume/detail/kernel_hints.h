#pragma once

#include <cstddef>
#include <cstdint>

namespace voxloom::detail {

// Requests to the operating system that change only how fast large blocks are handled. Each
// is a hint: where the system does not support it, or refuses it, nothing changes.

// Asks for the block's memory to be backed by huge pages when it is first written, so that a
// grid of many megabytes is faulted in a few hundred times instead of once per 4 KiB. The
// block stays lazily allocated.
void AdviseHugePages(void* block, std::size_t size) noexcept;

}  // namespace voxloom::detail
