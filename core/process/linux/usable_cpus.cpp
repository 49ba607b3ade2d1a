/*
 * Combines the affinity mask with the cgroup quota.
 */
#include "core/process/usable_cpus.h"

#include <sched.h>

#include <algorithm>

#include "core/process/linux/cgroup_cpu_quota.h"

namespace voxloom {

unsigned UsableCpuCount() noexcept {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  const int inMask = sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 1;
  const unsigned count = std::max(inMask, 1);
  const std::optional<unsigned> quota = detail::CgroupCpuLimit();
  // With 8 CPUs in the mask, a quota of 2 gives 2 and one of 16 gives 8.
  return quota ? std::clamp(*quota, 1u, count) : count;
}

}  // namespace voxloom
