#include "core/process/usable_cpus.h"

#include <windows.h>

#include <algorithm>
#include <bit>

namespace voxloom {
namespace {

// The CPU rate limit of the job the process runs in, as whole CPUs rounded up; nothing when
// there is none.
unsigned JobCpuLimit(unsigned cpus) noexcept {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
  if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                 nullptr) ||
      (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) == 0 ||
      (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) == 0) {
    return cpus;
  }
  // The rate is in 1/100 of a percent of all of the machine's CPUs.
  const unsigned all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  const unsigned long long share = static_cast<unsigned long long>(rate.CpuRate) * all;
  return static_cast<unsigned>(std::min<unsigned long long>((share + 9999) / 10000, cpus));
}

}  // namespace

unsigned UsableCpuCount() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // A process within one processor group of at most 64 CPUs sees them in its mask; beyond
  // that, the mask covers its first group only, so every active CPU counts.
  unsigned count = GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0
                       ? static_cast<unsigned>(std::popcount(process))
                       : 1u;
  USHORT groups = 0;
  if (!GetProcessGroupAffinity(GetCurrentProcess(), &groups, nullptr) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER && groups > 1) {
    count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  }
  return std::max(JobCpuLimit(count), 1u);
}

}  // namespace voxloom
