#pragma once

namespace voxloom {

// Makes a write to a FIFO or pipe whose reader has gone fail with EPIPE instead of killing the
// process with SIGPIPE, so that such a save (or standard output closed early, as by head) fails
// like any other. Every executable that writes calls it once at start-up.
void IgnoreBrokenPipeSignal() noexcept;

}  // namespace voxloom
