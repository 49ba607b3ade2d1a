// How many threads ReadVoxelText starts by default, seen from inside the read: its progress
// reports come from a reading thread while the others are at work.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/process/linux/cgroup_cpu_quota.h"
#include "core/process/usable_cpus.h"
#include "core/text/voxel_text_reader.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

using detail::CgroupCpuFolder;
using detail::CgroupCpuFolders;

std::size_t ThreadsOfThisProcess() {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

// The CPUs the calling thread may run on.
std::vector<int> AllowedCpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
  }
  return cpus;
}

struct ThreadsSeen {
  bool ok = false;
  unsigned usableCpus = 0;  // UsableCpuCount() on the reading thread
  std::size_t helpers = 0;  // the most threads seen beside those there before the read
};

// Reads path with settings on the calling thread, counting the threads of the process.
ThreadsSeen ReadHere(const std::filesystem::path& path, ParallelReadSettings settings) {
  ThreadsSeen seen;
  seen.usableCpus = UsableCpuCount();
  const std::size_t before = ThreadsOfThisProcess();
  std::size_t most = before;
  settings.progress = [&](std::uint64_t) { most = std::max(most, ThreadsOfThisProcess()); };
  VoxelVolume volume;
  seen.ok = ReadVoxelText(path, volume, settings).ok();
  seen.helpers = most - before;
  return seen;
}

// Reads path with settings on a thread of its own whose affinity mask holds only cpus (all
// the allowed ones when empty), so that the test's own mask stays as it is.
ThreadsSeen ReadOn(const std::vector<int>& cpus, const std::filesystem::path& path,
                   const ParallelReadSettings& settings) {
  ThreadsSeen seen;
  std::thread reader([&] {
    if (!cpus.empty()) {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (const int cpu : cpus) CPU_SET(cpu, &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) != 0) return;
    }
    seen = ReadHere(path, settings);
  });
  reader.join();
  return seen;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// A cgroup of its own under this process's CPU controller, holding a CPU quota of one CPU,
// removed when the object goes; Made() is false where cgroups cannot be made or limited.
class OneCpuCgroup {
 public:
  OneCpuCgroup() {
    const std::vector<CgroupCpuFolder> folders = CgroupCpuFolders(
        test::ReadText("/proc/self/cgroup"), test::ReadText("/proc/self/mountinfo"));
    // Under this process's own cgroup first; where that one may not hold a limited child
    // (a unified hierarchy whose session scope does not delegate the CPU controller), under
    // the hierarchy's root, which always may.
    for (const CgroupCpuFolder& folder : folders) {
      for (const std::string& parent : {folder.cgroup, std::string("/")}) {
        if (MakeUnder(std::filesystem::path(folder.mountPoint + parent), folder.unified)) return;
      }
    }
  }
  ~OneCpuCgroup() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove(path_, error);
  }
  OneCpuCgroup(const OneCpuCgroup&) = delete;
  OneCpuCgroup& operator=(const OneCpuCgroup&) = delete;

  bool Made() const { return !path_.empty(); }
  // Moves the calling process into the cgroup.
  bool Enter() const { return WriteFile(path_ / "cgroup.procs", std::to_string(getpid())); }

 private:
  bool MakeUnder(const std::filesystem::path& parent, bool unified) {
    const std::filesystem::path path = parent / ("voxloom-test-" + std::to_string(getpid()));
    std::error_code error;
    if (!std::filesystem::create_directory(path, error)) return false;
    if (unified) WriteFile(parent / "cgroup.subtree_control", "+cpu");
    const bool limited = unified ? WriteFile(path / "cpu.max", "100000 100000")
                                 : WriteFile(path / "cpu.cfs_period_us", "100000") &&
                                       WriteFile(path / "cpu.cfs_quota_us", "100000");
    if (limited) {
      path_ = path;
      return true;
    }
    std::filesystem::remove(path, error);
    return false;
  }

  std::filesystem::path path_;
};

// A text of 24 default chunks, large enough for the default settings to read it by threads.
class ReaderThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text = "1024,1024,3\n";
    std::string row(2048, ',');
    for (std::size_t i = 0; i < row.size(); i += 2) row[i] = static_cast<char>('0' + i % 10);
    row.back() = '\n';
    for (int line = 0; line < 1024 * 3; ++line) text += row;
    ASSERT_GT(text.size(), ParallelReadSettings().minimumFileSize);
    path_ = folder_.Write("large.txt", text);
  }

  const test::TemporaryFolder folder_;
  std::filesystem::path path_;
};

TEST_F(ReaderThreads, StartsNoHelperUnderAnAffinityMaskOfOneCpu) {
  const std::vector<int> cpus = AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  const ThreadsSeen seen = ReadOn({cpus.back()}, path_, ParallelReadSettings());
  EXPECT_TRUE(seen.ok);
  EXPECT_EQ(seen.usableCpus, 1u);
  EXPECT_EQ(seen.helpers, 0u);
}

// Shows that the count above would see helpers were there any.
TEST_F(ReaderThreads, StartsOneHelperUnderAnAffinityMaskOfTwoCpus) {
  const std::vector<int> cpus = AllowedCpus();
  if (cpus.size() < 2) GTEST_SKIP() << "this process may run on one CPU only";
  const ThreadsSeen seen = ReadOn({cpus[0], cpus[1]}, path_, ParallelReadSettings());
  if (seen.usableCpus < 2) GTEST_SKIP() << "the cgroup's CPU quota allows one CPU only";
  EXPECT_TRUE(seen.ok);
  EXPECT_EQ(seen.helpers, 1u);
}

// Four threads asked for, whatever the machine has, so that the chunks are the only cap.
TEST_F(ReaderThreads, StartsNoMoreThreadsThanTheFileHasChunks) {
  ParallelReadSettings twoChunks;
  twoChunks.chunkSize = std::filesystem::file_size(path_) / 2 + 1;
  twoChunks.threads = 4;
  const ThreadsSeen seen = ReadOn({}, path_, twoChunks);
  EXPECT_TRUE(seen.ok);
  EXPECT_LE(seen.helpers, 1u);
}

// A file under the size that the default settings spread over threads is still read in
// chunks, all of them on the calling thread.
TEST_F(ReaderThreads, StartsNoHelperForAFileUnderTheThreadedSize) {
  const ParallelReadSettings defaults;
  // 1,700 rows of 1,024 values, 3.5 MB.
  std::string row(2048, '7');
  for (std::size_t i = 1; i < row.size(); i += 2) row[i] = ',';
  row.back() = '\n';
  std::string text = "1024,1700,1\n";
  for (int line = 0; line < 1700; ++line) text += row;
  ASSERT_LT(text.size(), defaults.minimumFileSize);
  ASSERT_GT(text.size(), 8 * defaults.chunkSize);
  const ThreadsSeen seen = ReadOn({}, folder_.Write("smaller.txt", text), defaults);
  if (seen.usableCpus < 2) GTEST_SKIP() << "this process may use one CPU only";
  EXPECT_TRUE(seen.ok);
  EXPECT_EQ(seen.helpers, 0u);
}

// The quota counts as the affinity mask does. A child process enters the cgroup, so that the
// test process and its other tests keep all their CPUs.
TEST_F(ReaderThreads, StartsNoHelperUnderACpuQuotaOfOneCpu) {
  if (geteuid() != 0) GTEST_SKIP() << "making a cgroup needs root";
  if (AllowedCpus().size() < 2) GTEST_SKIP() << "this process may run on one CPU only";
  const OneCpuCgroup cgroup;
  if (!cgroup.Made()) GTEST_SKIP() << "no cgroup with a CPU quota can be made here";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!cgroup.Enter()) _exit(100);
    const ThreadsSeen seen = ReadHere(path_, ParallelReadSettings());
    const auto helpers = static_cast<int>(std::min<std::size_t>(seen.helpers, 99));
    _exit(!seen.ok ? 101 : seen.usableCpus != 1 ? 102 : helpers);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not enter the cgroup, 101: the read failed, "
                                       "102: UsableCpuCount() is not 1, else the helpers seen";
}

}  // namespace
}  // namespace voxloom
