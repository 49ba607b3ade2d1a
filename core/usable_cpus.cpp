/*
 * Asks the kernel for the calling thread's affinity mask and counts its CPUs; a failed call or an
 * empty mask gives 1.
 */
#include "core/usable_cpus.h"

#include <sched.h>

namespace voxloom {

unsigned UsableCpuCount() noexcept {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
  const int count = CPU_COUNT(&mask);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace voxloom
