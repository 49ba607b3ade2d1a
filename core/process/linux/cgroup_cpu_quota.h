#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxloom::detail {

// The CPU quota of a control group: the time its processes may run per period, in CPUs' worth.
// A quota of 1.5 CPUs keeps two threads busy three quarters of the time, so the thread count
// it allows is rounded up. The parsers take a file's whole contents and give nothing for no
// quota: "max", -1, or content they cannot read, which then limits nothing.

// The threads a cgroup v2 `cpu.max` allows ("150000 100000" gives 2, "max 100000" nothing).
std::optional<unsigned> CpusFromCpuMax(std::string_view cpuMax) noexcept;

// The threads a cgroup v1 `cpu.cfs_quota_us` over `cpu.cfs_period_us` allows ("-1" gives
// nothing).
std::optional<unsigned> CpusFromCfsQuota(std::string_view quotaUs,
                                         std::string_view periodUs) noexcept;

// A folder of the CPU controller that holds this process's cgroup, and the process's cgroup
// beneath it.
struct CgroupCpuFolder {
  std::string mountPoint;  // where the hierarchy (or the part a container sees) is mounted
  std::string cgroup;      // the process's cgroup under mountPoint, "/" for the mount itself
  bool unified = false;    // cgroup v2 (`cpu.max`) rather than v1 (`cpu.cfs_quota_us`)
};

// The CPU controller folders of the process whose /proc/<pid>/cgroup and /proc/<pid>/mountinfo
// hold the given texts: the v1 hierarchy with the "cpu" controller and the v2 one, as far as
// each is mounted. Lines that cannot be read are passed over.
std::vector<CgroupCpuFolder> CgroupCpuFolders(std::string_view procCgroup,
                                              std::string_view mountInfo);

// The threads the quotas of this process's cgroup and its ancestors allow, the lowest of them;
// nothing when none is set or none can be read.
std::optional<unsigned> CgroupCpuLimit() noexcept;

}  // namespace voxloom::detail
