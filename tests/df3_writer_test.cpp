/*
 * Saves volumes with WriteDf3 and compares the bytes on disk with literal expectations: six header
 * bytes, two per size with the high byte first, then one byte per cell with x running fastest.
 * Several tests also list the folder afterwards, so a stray file beside the target fails them too.
 * A refused or failed save must leave the target as it was, while a successful one replaces the
 * content whole but keeps the permissions and a link that leads to it.
 */
#include "core/df3/df3_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/example_volume.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ExampleVolume;

// Directory iteration has no fixed order, so the names are sorted to compare equal to a literal
// list.
std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteDf3, ExampleGivesHeaderAndCellsInOrder) {
  const test::TemporaryFolder folder;
  ASSERT_TRUE(WriteDf3(folder.Path() / "cloud.df3", ExampleVolume()).ok());
  EXPECT_EQ(test::ReadBytes(folder.Path() / "cloud.df3"),
            test::kExampleDf3);
  EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"cloud.df3"});
}

struct HeaderOnlyCase {
  std::int32_t x, y, z;
  Bytes file;
};

void PrintTo(const HeaderOnlyCase& c, std::ostream* out) {
  *out << c.x << " x " << c.y << " x " << c.z;
}

class HeaderOnly : public ::testing::TestWithParam<HeaderOnlyCase> {};

TEST_P(HeaderOnly, AZeroSizeWritesTheHeaderAlone) {
  const auto& c = GetParam();
  const test::TemporaryFolder folder;
  VoxelVolume volume;  // the start-up one-cell grid, whatever the sizes say
  // A zero size makes the cell count 0, so the one cell the grid holds must not reach the file.
  volume.SetDims(c.x, c.y, c.z);
  ASSERT_TRUE(WriteDf3(folder.Path() / "out.df3", volume).ok());
  EXPECT_EQ(test::ReadBytes(folder.Path() / "out.df3"), c.file);
}

// In the last case 300 is 1 * 256 + 44, hence the bytes 1 and 44; the zero in y drops the cells
// but not the other two sizes.
INSTANTIATE_TEST_SUITE_P(Sizes, HeaderOnly,
                         ::testing::Values(HeaderOnlyCase{0, 0, 0, {0, 0, 0, 0, 0, 0}},
                                           HeaderOnlyCase{0, 3, 2, {0, 0, 0, 3, 0, 2}},
                                           HeaderOnlyCase{300, 0, 65535, {1, 44, 0, 0, 255, 255}}));

TEST(MakeDf3Header, SplitsEachSizeIntoHighAndLowByte) {
  EXPECT_EQ(MakeDf3Header(256, 300, 65535), (Df3Header{0x01, 0x00, 0x01, 0x2C, 0xFF, 0xFF}));
  EXPECT_EQ(MakeDf3Header(0, 1, 255), (Df3Header{0, 0, 0, 1, 0, 255}));
  // 65536 is the first size that two bytes cannot hold. The three refusals put the bad size in x,
  // y and z in turn.
  EXPECT_FALSE(MakeDf3Header(65536, 1, 1));
  EXPECT_FALSE(MakeDf3Header(1, -1, 1));
  EXPECT_FALSE(MakeDf3Header(1, 1, std::numeric_limits<std::int32_t>::min()));
}

// Volumes that cannot be written: sizes outside the header's range, or sizes that a failed
// load left larger than the grid.
class Unwritable : public ::testing::TestWithParam<std::array<std::int32_t, 3>> {};

TEST_P(Unwritable, FailsAndLeavesTheTargetAsItWas) {
  const auto [x, y, z] = GetParam();
  VoxelVolume volume = ExampleVolume();
  volume.SetDims(x, y, z);
  const test::TemporaryFolder folder;
  EXPECT_FALSE(WriteDf3(folder.Path() / "new.df3", volume).ok());
  // Written only after the first attempt, so the final listing shows both that new.df3 was not
  // created and that neither attempt left another file.
  const fs::path existing = folder.Write("old.df3", "precious");
  EXPECT_FALSE(WriteDf3(existing, volume).ok());
  EXPECT_EQ(test::ReadBytes(existing), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"old.df3"});
}

// The example grid is 4 x 3 x 2. The last three cases each exceed it along one axis; 5 x 1 x 1
// needs only 5 of the 24 cells, so comparing cell counts would not catch it.
INSTANTIATE_TEST_SUITE_P(Sizes, Unwritable,
                         ::testing::Values(std::array{65536, 3, 2}, std::array{-1, 3, 2},
                                           std::array{4, 3, 3}, std::array{5, 1, 1},
                                           std::array{1, 4, 1}));

TEST(WriteDf3, GridLargerThanTheSizesWritesTheDeclaredCells) {
  VoxelVolume volume = ExampleVolume();
  volume.SetDims(2, 2, 2);
  const test::TemporaryFolder folder;
  ASSERT_TRUE(WriteDf3(folder.Path() / "part.df3", volume).ok());
  // Rows 0,100 and 50,255 come from z 0, then 0,50 and 25,100 from z 1. The grid's rows are four
  // cells wide, so copying its first eight cells in one run would give other bytes.
  EXPECT_EQ(test::ReadBytes(folder.Path() / "part.df3"),
            (Bytes{0, 2, 0, 2, 0, 2, 0, 100, 50, 255, 0, 50, 25, 100}));
}

TEST(WriteDf3, ReplacesALongerFileCompletely) {
  const test::TemporaryFolder folder;
  // The new file has 7 bytes; writing over the old 100 without truncating would leave 93 of them
  // behind.
  const fs::path target = folder.Write("out.df3", std::string(100, 'x'));
  VoxelVolume volume;
  volume.SetDims(1, 1, 1);
  ASSERT_TRUE(volume.SetCell(0, 0, 0, 9));
  ASSERT_TRUE(WriteDf3(target, volume).ok());
  EXPECT_EQ(test::ReadBytes(target), (Bytes{0, 1, 0, 1, 0, 1, 9}));
}

TEST(WriteDf3, KeepsThePermissionBitsOfAReplacedFile) {
  const test::TemporaryFolder folder;
  const fs::path target = folder.Write("out.df3", "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteDf3(target, ExampleVolume()).ok());
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // 6 header bytes and 4 * 3 * 2 cells.
  EXPECT_EQ(test::ReadBytes(target).size(), 30u);
}

TEST(WriteDf3, SavingThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
  const test::TemporaryFolder folder;
  fs::create_directory(folder.Path() / "real");
  const fs::path linked = folder.Write("real/cloud.df3", "old");
  // The link's target is relative, so it has to be resolved against the link's folder, not the
  // working directory.
  fs::create_symlink("real/cloud.df3", folder.Path() / "link.df3");
  ASSERT_TRUE(WriteDf3(folder.Path() / "link.df3", ExampleVolume()).ok());
  // Renaming a finished file onto the link's own path would turn the link into a plain file.
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.df3"));
  EXPECT_EQ(test::ReadBytes(linked).size(), 30u);
  EXPECT_EQ(FolderListing(folder.Path() / "real"), std::vector<std::string>{"cloud.df3"});
}

TEST(WriteDf3, UnwritablePlacesFailAndLeaveNothingBehind) {
  const test::TemporaryFolder folder;
  fs::create_directory(folder.Path() / "sub");
  EXPECT_FALSE(WriteDf3(folder.Path() / "sub", ExampleVolume()).ok());
  EXPECT_FALSE(WriteDf3(folder.Path() / "missing" / "out.df3", ExampleVolume()).ok());
  EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"sub"});
  EXPECT_TRUE(FolderListing(folder.Path() / "sub").empty());
}

TEST(WriteDf3, DevicesAreWrittenDirectlyAndWriteErrorsFail) {
  EXPECT_TRUE(WriteDf3("/dev/null", ExampleVolume()).ok());
  // A save that replaced its target would have put a regular file where the device was.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // On Linux each write to /dev/full fails with ENOSPC, which stands in for a full disk.
  const SaveResult full = WriteDf3("/dev/full", ExampleVolume());
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(full.failure, SaveFailure::kDiskFull);
  EXPECT_EQ(full.reason, "cannot write /dev/full: No space left on device");
}

TEST(WriteDf3, AStreamGetsTheSameBytesAndItsErrorsAreTold) {
  char* bytes = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&bytes, &length);
  ASSERT_NE(memory, nullptr);
  EXPECT_TRUE(WriteDf3(memory, ExampleVolume()).ok());
  // The stream is still open after WriteDf3, and closing it is what settles bytes and length. The
  // buffer then belongs to the test, which frees it.
  std::fclose(memory);
  EXPECT_EQ(Bytes(bytes, bytes + length), test::kExampleDf3);
  std::free(bytes);

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // So few bytes can wait in the stream's buffer, where no error shows until a flush; the result
  // has to tell the failure before the stream is closed.
  const SaveResult result = WriteDf3(full, ExampleVolume());
  std::fclose(full);
  EXPECT_EQ(result.failure, SaveFailure::kDiskFull);
  EXPECT_EQ(result.reason, "cannot write the output: No space left on device");
}

}  // namespace
}  // namespace voxloom
