#pragma once

namespace voxloom {

// Makes a write to a FIFO or pipe whose reader has gone fail with EPIPE instead of killing the
// process with SIGPIPE, so that such a save fails like any other and the window stays. The
// program calls it once at start-up.
void IgnoreBrokenPipeSignal() noexcept;

}  // namespace voxloom
