#include "core/process/file_size_signal.h"

namespace voxloom {

// Windows has no file-size limit that ends a process: a write beyond the disk's room fails.
void IgnoreFileSizeSignal() noexcept {}

}  // namespace voxloom
