// How many threads ReadVoxelText starts by default, seen from inside the read: its progress
// reports come from a reading thread while the others are at work.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/usable_cpus.h"
#include "core/voxel_text_reader.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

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

// Reads path with settings on a thread of its own whose affinity mask holds only cpus (all
// the allowed ones when empty), so that the test's own mask stays as it is.
ThreadsSeen ReadOn(const std::vector<int>& cpus, const std::filesystem::path& path,
                   ParallelReadSettings settings) {
  ThreadsSeen seen;
  std::thread reader([&] {
    if (!cpus.empty()) {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (const int cpu : cpus) CPU_SET(cpu, &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) != 0) return;
    }
    seen.usableCpus = UsableCpuCount();
    const std::size_t before = ThreadsOfThisProcess();
    std::size_t most = before;
    settings.progress = [&](std::uint64_t) { most = std::max(most, ThreadsOfThisProcess()); };
    VoxelVolume volume;
    seen.ok = ReadVoxelText(path, volume, settings).ok;
    seen.helpers = most - before;
  });
  reader.join();
  return seen;
}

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

TEST_F(ReaderThreads, StartsNoMoreThreadsThanTheFileHasChunks) {
  ParallelReadSettings twoChunks;
  twoChunks.chunkSize = std::filesystem::file_size(path_) / 2 + 1;
  const ThreadsSeen seen = ReadOn({}, path_, twoChunks);
  if (seen.usableCpus < 3) GTEST_SKIP() << "fewer than three usable CPUs";
  EXPECT_TRUE(seen.ok);
  EXPECT_LE(seen.helpers, 1u);
}

}  // namespace
}  // namespace voxloom
