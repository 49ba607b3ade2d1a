#pragma once

namespace voxloom {

// The CPUs this process may run on: those of its affinity mask, never fewer than 1. This is the
// thread count to use by default; the host's CPU count overstates it under taskset, in a
// container or in a batch job.
unsigned UsableCpuCount() noexcept;

}  // namespace voxloom
