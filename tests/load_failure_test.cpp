// The kind of failure a load reports, one row per kind, for programs that act on it.

#include <gtest/gtest.h>

#include <string>

#include "core/text/voxel_text_reader.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// What the path names: a file of the case's text, nothing, or a folder (which opens for reading
// but cannot be read).
enum class Source { kText, kNothing, kFolder };

struct KindCase {
  const char* name;
  Source source;
  const char* text;
  LoadFailure failure;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class LoadFailureKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(LoadFailureKinds, NameTheCause) {
  const KindCase& c = GetParam();
  const test::TemporaryFolder folder;
  const std::filesystem::path path = c.source == Source::kNothing  ? folder.Path() / "missing.txt"
                                     : c.source == Source::kFolder ? folder.Path()
                                                                   : folder.Write("in.txt", c.text);
  VoxelVolume volume(1000);  // grids beyond 1000 cells cannot be had
  const LoadResult result = ReadVoxelText(path, volume);
  EXPECT_EQ(result.ok(), c.failure == LoadFailure::kNone);
  EXPECT_EQ(result.failure, c.failure) << result.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadFailureKinds,
    ::testing::Values(
        KindCase{"None", Source::kText, "1,1,2\n7,8\n", LoadFailure::kNone},
        KindCase{"CannotOpen", Source::kNothing, "", LoadFailure::kCannotOpen},
        KindCase{"CannotRead", Source::kFolder, "", LoadFailure::kCannotRead},
        KindCase{"BadField", Source::kText, "1,1,2\n7,1.5\n", LoadFailure::kBadField},
        KindCase{"EndsEarly", Source::kText, "1,1,2\n7\n", LoadFailure::kEndsEarly},
        KindCase{"BadSize", Source::kText, "1,0,2\n", LoadFailure::kBadSize},
        KindCase{"NoMemory", Source::kText, "100,100,100\n1\n", LoadFailure::kNoMemory}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voxloom
