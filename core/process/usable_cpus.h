#pragma once

namespace voxloom {

// The CPUs this process may use: those of the calling thread's affinity mask, lowered to the
// CPU quota of the process's cgroup and of its ancestors when one is set (rounded up), never
// fewer than 1. This is the thread count to use by default; the host's CPU count overstates it
// under taskset, in a container or in a batch job. Reads a few files under /proc and /sys on
// each call.
unsigned UsableCpuCount() noexcept;

}  // namespace voxloom
