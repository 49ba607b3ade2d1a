// The df3 file saved behind the read of its text against the file saved once the read is done:
// the same bytes for every depth, layout and chunking of the read, and nothing at all where the
// read fails, however much of the file was written by then.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/transforms.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A text of x * y * z whole numbers of 1 to 6 digits, so that every depth clamps some.
std::string VoxelText(std::int32_t x, std::int32_t y, std::int32_t z) {
  std::string text = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "\n";
  std::uint32_t value = 7;
  for (std::int32_t row = 0; row < y * z; ++row) {
    for (std::int32_t i = 0; i < x; ++i) {
      value = value * 1103515245u + 12345u;
      const std::uint32_t digits = value >> 29;  // 0 to 7
      const std::uint32_t limits[] = {9, 99, 255, 999, 65535, 99999, 255, 70000};
      text += std::to_string((value >> 8) % (limits[digits] + 1));
      text += i + 1 < x ? "," : "\n";
    }
  }
  return text;
}

// How the text is read: its chunks, threads and whether real values go through a range.
struct ReadWay {
  std::string name;
  ParallelReadSettings settings;
  bool real = false;
};

std::vector<ReadWay> ReadWays() {
  return {
      {"field scanner", ParallelReadSettings::OneThread()},
      {"chunks of 7 bytes on 4 threads", ParallelReadSettings::Split(7, 4)},
      {"chunks of 64 bytes on 3 threads", ParallelReadSettings::Split(64, 3)},
      {"chunks of 1000 bytes on 1 thread", ParallelReadSettings::Split(1000, 1)},
      {"real values, chunks of 33 bytes on 4 threads", ParallelReadSettings::Split(33, 4), true},
  };
}

LoadResult Read(const fs::path& text, Volume& volume, const ReadWay& way,
                const ParallelReadSettings& settings) {
  return way.real ? ReadVoxelText(text, volume, ValueRange{0, 70000}, settings)
                  : ReadVoxelText(text, volume, settings);
}

// The file saved once the whole read is done, shaped as convert shapes it.
std::vector<std::uint8_t> SavedAfterTheRead(const fs::path& text, const fs::path& output,
                                            CellDepth depth, const ReadWay& way,
                                            const Df3Shape& shape) {
  Volume volume(depth);
  EXPECT_TRUE(Read(text, volume, way, way.settings).ok());
  if (shape.flipY) FlipY(volume);
  if (shape.pad > 0) volume = *PadVolume(volume, shape.pad);
  EXPECT_TRUE(WriteDf3(output, volume).ok());
  return test::ReadBytes(output);
}

std::vector<std::uint8_t> SavedBehindTheRead(const fs::path& text, const fs::path& output,
                                             CellDepth depth, const ReadWay& way,
                                             const Df3Shape& shape) {
  Volume volume(depth);
  const std::optional<SaveResult> saved = WriteDf3BehindLoad(
      output, volume, shape, ExistingFile::kReplace, [&](const FinalCells& cellsFinal) {
        ParallelReadSettings settings = way.settings;
        settings.cellsFinal = cellsFinal;
        return Read(text, volume, way, settings).ok();
      });
  EXPECT_TRUE(saved && saved->ok());
  return test::ReadBytes(output);
}

TEST(StreamedSave, GivesTheBytesOfTheSaveAfterTheRead) {
  const test::TemporaryFolder folder;
  // Layers of 35 cells, so that chunks end inside rows, rows and layers alike.
  const fs::path text = folder.Write("cloud.txt", VoxelText(7, 5, 6));
  const Df3Shape shapes[] = {{0, false}, {0, true}, {1, false}, {2, true}};
  for (const CellDepth depth : {CellDepth::k8, CellDepth::k16, CellDepth::k32}) {
    for (const ReadWay& way : ReadWays()) {
      for (const Df3Shape& shape : shapes) {
        SCOPED_TRACE(way.name + ", " + std::to_string(BytesPerCell(depth) * 8) + " bits, pad " +
                     std::to_string(shape.pad) + (shape.flipY ? ", flipped" : ""));
        const std::vector<std::uint8_t> after =
            SavedAfterTheRead(text, folder.Path() / "after.df3", depth, way, shape);
        ASSERT_GT(after.size(), 6u);
        EXPECT_EQ(SavedBehindTheRead(text, folder.Path() / "behind.df3", depth, way, shape),
                  after);
      }
    }
  }
}

// The size of the unnamed temporary file this process holds in folder; 0 when it holds none.
std::uint64_t TemporarySize(const fs::path& folder) {
  const std::string prefix = fs::canonical(folder).string() + "/#";
  std::uint64_t size = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string().starts_with(prefix)) {
      size = std::max<std::uint64_t>(size, fs::file_size(entry.path(), error));
    }
  }
  return size;
}

TEST(StreamedSave, AReadFailingInItsLastChunkLeavesTheOldFileAndNoTemporary) {
  const test::TemporaryFolder folder;
  // 2.4 MB of cells, the last value of which is not a number.
  std::string body = VoxelText(160, 150, 100);
  body.replace(body.size() - 2, 1, "x");
  const fs::path text = folder.Write("cloud.txt", body);
  const fs::path output = folder.Write("cloud.df3", "old bytes");
  std::uint64_t streamed = 0;
  Volume volume;
  const std::optional<SaveResult> saved = WriteDf3BehindLoad(
      output, volume, {}, ExistingFile::kReplace, [&](const FinalCells& cellsFinal) {
        ParallelReadSettings settings = ParallelReadSettings::Split(64 << 10, 4);
        settings.cellsFinal = cellsFinal;
        const LoadResult loaded = ReadVoxelText(text, volume, settings);
        EXPECT_EQ(loaded.failure, LoadFailure::kBadField) << loaded.Describe();
        // Most of the file is written by the time the failure is told.
        for (auto waited = 0ms; waited < 10s && streamed < (2 << 20); waited += 5ms) {
          std::this_thread::sleep_for(5ms);
          streamed = TemporarySize(folder.Path());
        }
        return loaded.ok();
      });
  EXPECT_FALSE(saved);
  EXPECT_GE(streamed, std::uint64_t{2} << 20);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cloud.df3", "cloud.txt"}));
  EXPECT_EQ(test::ReadText(output), "old bytes");
  EXPECT_EQ(TemporarySize(folder.Path()), 0u) << "a temporary is still open";
}

}  // namespace
}  // namespace voxloom
