/*
 * Checks, from tables of literal text, how a CPU allowance is read out of Linux control-group
 * files: a quota over a period, rounded up to whole CPUs, and the folders in which the cpu
 * controller's limits are to be sought. Nothing is read from the running system, as each row
 * carries the file contents itself. The three tests share no state; each loops over its own rows
 * with EXPECT, so a failing row does not hide those after it, and prints the row's text or name.
 */
#include "core/process/linux/cgroup_cpu_quota.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace voxloom::detail {
namespace {

// An empty cpus stands both for no limit ("max") and for text that cannot be read; the two are not
// told apart.
struct CpuMaxRow {
  const char* contents;
  std::optional<unsigned> cpus;
};

// The division rounds up: 150000 over 100000 is 1.5 and gives 2, 1000 over 100000 gives 1. Blanks
// around the line are dropped, but exactly one parts the two numbers. A quotient beyond unsigned
// is held at 4294967295, while a quota too long for 64 bits gives none.
TEST(CgroupCpuQuota, ReadsCpuMax) {
  const CpuMaxRow rows[] = {
      {"max 100000\n", std::nullopt},
      {"100000 100000\n", 1u},
      {"150000 100000\n", 2u},
      {"50000 100000\n", 1u},
      {"1000 100000", 1u},
      {"400000 100000", 4u},
      {"400001 100000", 5u},
      {"  800000 100000 \n", 8u},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"max", std::nullopt},
      {"150000", std::nullopt},
      {"150000 0", std::nullopt},
      {"0 100000", std::nullopt},
      {"-5 100000", std::nullopt},
      {"150000 -100000", std::nullopt},
      {"15x000 100000", std::nullopt},
      {"150000 100000 7", std::nullopt},
      {"150000  100000", std::nullopt},
      {"1.5 1", std::nullopt},
      {"99999999999999999999999 100000", std::nullopt},
      {"9223372036854775807 1", 4294967295u},
  };
  for (const CpuMaxRow& row : rows) {
    EXPECT_EQ(CpusFromCpuMax(row.contents), row.cpus) << '"' << row.contents << '"';
  }
}

// Quota and period come as two texts, so either can be unreadable by itself.
struct CfsRow {
  const char* quota;
  const char* period;
  std::optional<unsigned> cpus;
};

TEST(CgroupCpuQuota, ReadsCfsQuotaOverPeriod) {
  const CfsRow rows[] = {
      {"-1\n", "100000\n", std::nullopt},
      {"100000\n", "100000\n", 1u},
      {"200000\n", "100000\n", 2u},
      {"250000\n", "100000\n", 3u},
      {"20000\n", "100000\n", 1u},
      {"300000", "50000", 6u},
      {"200000\n", "0\n", std::nullopt},
      {"200000\n", "\n", std::nullopt},
      {"\n", "100000\n", std::nullopt},
      {"0\n", "100000\n", std::nullopt},
      {"two\n", "100000\n", std::nullopt},
      {"200000 1\n", "100000\n", std::nullopt},
      {"200000\n", "1e5\n", std::nullopt},
  };
  for (const CfsRow& row : rows) {
    EXPECT_EQ(CpusFromCfsQuota(row.quota, row.period), row.cpus)
        << '"' << row.quota << "\" over \"" << row.period << '"';
  }
}

struct FoldersRow {
  const char* name;
  const char* procCgroup;
  const char* mountInfo;
  std::vector<std::string> folders;  // mount point, cgroup, "v1" or "v2"
};

// Turns each folder into three strings, so that a row lists what it expects as plain text; the
// order of the folders is compared too.
std::vector<std::string> Flattened(const std::vector<CgroupCpuFolder>& folders) {
  std::vector<std::string> out;
  for (const CgroupCpuFolder& folder : folders) {
    out.insert(out.end(), {folder.mountPoint, folder.cgroup, folder.unified ? "v2" : "v1"});
  }
  return out;
}

// A mount's root is taken off the front of the process's path by whole components: under the root
// /docker/abc, /docker/abc/inner gives /inner, while /docker/abcdef gives /.
TEST(CgroupCpuQuota, FindsTheCpuControllerFolders) {
  const FoldersRow rows[] = {
      {"v1 host with a separate unified hierarchy",
       "9:name=systemd:/\n4:memory:/jobs/7\n2:cpuacct:/\n1:cpu:/\n0::/\n",
       "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
       "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
       "34 32 0:31 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
       "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/cpu", "/", "v1", "/sys/fs/cgroup/unified", "/", "v2"}},
      {"v1 batch job in a combined cpu,cpuacct hierarchy",
       "5:cpu,cpuacct:/slurm/uid_0/job_42\n",
       "25 20 0:22 / /sys/fs/cgroup/cpu,cpuacct rw shared:9 - cgroup cgroup rw,cpu,cpuacct\n",
       {"/sys/fs/cgroup/cpu,cpuacct", "/slurm/uid_0/job_42", "v1"}},
      {"v1 cpuacct alone is not the cpu controller", "3:cpuacct:/a\n",
       "25 20 0:22 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n", {}},
      {"v1 container seeing its own part of the hierarchy", "4:cpu,cpuacct:/docker/abc\n",
       "700 690 0:22 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro master:9 - cgroup cgroup "
       "rw,cpu,cpuacct\n",
       {"/sys/fs/cgroup/cpu,cpuacct", "/", "v1"}},
      {"v1 container below its own part", "4:cpu:/docker/abc/inner\n",
       "700 690 0:22 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n",
       {"/sys/fs/cgroup/cpu", "/inner", "v1"}},
      {"v1 path that only shares a prefix with the mount's root", "4:cpu:/docker/abcdef\n",
       "700 690 0:22 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n",
       {"/sys/fs/cgroup/cpu", "/", "v1"}},
      {"v2 only", "0::/user.slice/user-1000.slice/session-3.scope\n",
       "30 22 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
       {"/sys/fs/cgroup", "/user.slice/user-1000.slice/session-3.scope", "v2"}},
      {"v2 container with its own namespace", "0::/\n",
       "900 880 0:26 / /sys/fs/cgroup ro - cgroup2 cgroup rw\n", {"/sys/fs/cgroup", "/", "v2"}},
      {"escaped mount point", "0::/a\n",
       "30 22 0:26 / /mnt/cgroup\\040two rw - cgroup2 cgroup2 rw\n",
       {"/mnt/cgroup two", "/a", "v2"}},
      {"no cgroup mounted", "0::/a\n1:cpu:/b\n",
       "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n", {}},
      {"lines that cannot be read", "garbage\n1:cpu\n1:cpu:relative\n\n0::\n",
       "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup\n"
       "short line\n"
       "34 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       {}},
      {"empty files", "", "", {}},
  };
  for (const FoldersRow& row : rows) {
    EXPECT_EQ(Flattened(CgroupCpuFolders(row.procCgroup, row.mountInfo)), row.folders) << row.name;
  }
}

}  // namespace
}  // namespace voxloom::detail
