// A failed load run on a thread with a small stack, as a caller's worker thread may have: the
// reader keeps its buffers off the stack, also while it works out where the error lies.

#include <pthread.h>

#include <gtest/gtest.h>

#include <string>

#include "core/text/voxel_text_reader.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// Less than a thread started under `ulimit -s 72` has, so that the caller's own frames above
// the load have room too.
constexpr std::size_t kSmallStack = 48 * 1024;

struct Load {
  std::filesystem::path path;
  LoadResult result;
};

void* RunLoad(void* argument) {
  auto* load = static_cast<Load*>(argument);
  VoxelVolume volume;
  load->result = ReadVoxelText(load->path, volume, ParallelReadSettings::OneThread());
  return nullptr;
}

TEST(SmallStack, AFailedLoadReportsItsPlace) {
  const test::TemporaryFolder folder;
  Load load{folder.Write("bad.txt", "4,3,2\n0,100,100,0\n50,1.5,255,50\n"), {}};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, RunLoad, &load), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_FALSE(load.result.ok());
  EXPECT_EQ(load.result.line, 3u);
  EXPECT_EQ(load.result.column, 4u);
}

}  // namespace
}  // namespace voxloom
