#include "core/volume/detail/kernel_hints.h"

namespace voxloom::detail {

// Windows gives large pages only to a process with the lock-pages privilege, and never to
// memory already reserved: the hint has nothing to ask for.
void AdviseHugePages(void*, std::size_t) noexcept {}

}  // namespace voxloom::detail
