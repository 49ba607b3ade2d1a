#pragma once

namespace voxloom {

// Makes a write beyond the file-size limit (ulimit -f) fail with EFBIG instead of killing the
// process with SIGXFSZ, so that a save over the limit fails like any other. Every executable
// that saves calls it once at start-up.
void IgnoreFileSizeSignal() noexcept;

}  // namespace voxloom
