/*
 * Checks how df3 files are read: a 6-byte header with three big-endian 16-bit sizes, then the
 * cells, whose width of 1, 2 or 4 bytes is not stored but inferred from the length. ReadDf3
 * returns a whole volume, while ReadDf3InBands hands the cells to a callback in bands of rows and
 * leaves the result's volume empty. Both report a failure as a kind and a reason. Tests that read
 * from a pipe write to it from a second thread, because opening a fifo for reading or writing
 * waits for the other end.
 */
#include "core/df3/df3_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// The cells as a df3 file holds them: most significant byte first.
std::vector<std::uint8_t> BigEndianBytes(const Volume& volume) {
  std::vector<std::uint8_t> bytes;
  const std::size_t size = BytesPerCell(volume.Depth());
  for (std::size_t i = 0; i < volume.CellCount(); ++i) {
    // The test runs before the decrement, so the unsigned b takes size - 1 down to 0 without
    // wrapping. A 16-bit 0x1234 is shifted by 8 and then by 0, giving 0x12 and 0x34.
    for (std::size_t b = size; b-- > 0;) {
      bytes.push_back(static_cast<std::uint8_t>(volume.CellValue(i) >> (8 * b)));
    }
  }
  return bytes;
}

int BytesPerCellOf(const Df3ReadResult& result) {
  return static_cast<int>(BytesPerCell(result.depth));
}

using Bytes = std::vector<std::uint8_t>;

// A 4 x 3 x 2 header followed by `body` bytes counting up from 1.
Bytes ExampleFile(std::size_t body) {
  Bytes file{0, 4, 0, 3, 0, 2};
  // The longest body used here is 96 bytes, so the values never wrap and each byte differs from
  // the others; a misplaced one would show.
  for (std::size_t i = 0; i < body; ++i) file.push_back(static_cast<std::uint8_t>(i + 1));
  return file;
}

struct ReadCase {
  const char* name;
  Bytes file;
  Df3Failure failure;
  int bytesPerCell;  // when sound
  const char* reason;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadDf3Cases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDf3Cases, JudgesTheLengthAsPovRayDoes) {
  const ReadCase& c = GetParam();
  const test::TemporaryFolder folder;
  const auto path = folder.Write("cloud.df3", std::string(c.file.begin(), c.file.end()));
  const Df3ReadResult result = ReadDf3(path);
  EXPECT_EQ(result.failure, c.failure);
  EXPECT_EQ(result.reason, c.reason);
  EXPECT_EQ(result.ok(), c.failure == Df3Failure::kNone);
  if (result.ok()) {
    EXPECT_EQ(BytesPerCellOf(result), c.bytesPerCell);
    // Turning the cells back into bytes and comparing them with the body checks depth, byte order
    // and cell order at once.
    EXPECT_EQ(BigEndianBytes(result.volume), Bytes(c.file.begin() + 6, c.file.end()));
  } else {
    // A failed read must not leave cells behind that look like a volume.
    EXPECT_EQ(result.volume.CellCount(), 0u);
  }
}

// The example has 4 * 3 * 2 = 24 cells, so the lengths allowed are 6 + 24 = 30, 6 + 48 = 54 and 6
// + 96 = 102. The reasons also switch between singular and plural, as in 1 cell and 1 byte.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReadDf3Cases,
    ::testing::Values(
        ReadCase{"eight_bit", ExampleFile(24), Df3Failure::kNone, 1, ""},
        ReadCase{"sixteen_bit", ExampleFile(48), Df3Failure::kNone, 2, ""},
        ReadCase{"thirty_two_bit", ExampleFile(96), Df3Failure::kNone, 4, ""},
        ReadCase{"one_byte_long", ExampleFile(25), Df3Failure::kBadLength, 0,
                 "6 + 24 cells need 30, 54 or 102 bytes; the file has 31"},
        ReadCase{"one_byte_short", ExampleFile(23), Df3Failure::kBadLength, 0,
                 "6 + 24 cells need 30, 54 or 102 bytes; the file has 29"},
        ReadCase{"header_only", ExampleFile(0), Df3Failure::kBadLength, 0,
                 "6 + 24 cells need 30, 54 or 102 bytes; the file has 6"},
        ReadCase{"one_cell_long", Bytes{0, 1, 0, 1, 0, 1, 7, 7, 7}, Df3Failure::kBadLength, 0,
                 "6 + 1 cell need 7, 8 or 10 bytes; the file has 9"},
        // With no cells every length test passes on an empty body, the 4-byte one first.
        ReadCase{"sizes_of_zero", Bytes{0, 0, 0, 5, 0, 5}, Df3Failure::kNone, 4, ""},
        ReadCase{"sizes_of_zero_with_a_byte", Bytes{0, 5, 0, 0, 0, 5, 9}, Df3Failure::kBadLength, 0,
                 "6 + 0 cells need 6 bytes; the file has 7"},
        ReadCase{"zero_bytes", Bytes{}, Df3Failure::kShortHeader, 0,
                 "a df3 file starts with a 6-byte header; the file has 0 bytes"},
        ReadCase{"one_byte", Bytes{0}, Df3Failure::kShortHeader, 0,
                 "a df3 file starts with a 6-byte header; the file has 1 byte"},
        ReadCase{"five_bytes", Bytes{0, 1, 0, 1, 0}, Df3Failure::kShortHeader, 0,
                 "a df3 file starts with a 6-byte header; the file has 5 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDf3, SizesAreBigEndian) {
  const test::TemporaryFolder folder;
  Bytes file{0x01, 0x02, 0x00, 0x01, 0x00, 0x01};
  // 0x0102 is 258, and one byte for each of the 258 cells makes the depth 8 bits. Read in the
  // other byte order, the sizes would be 513 x 256 x 256 and the length would not fit.
  file.resize(6 + 0x0102, 0);
  const auto path = folder.Write("wide.df3", std::string(file.begin(), file.end()));
  const Df3ReadResult result = ReadDf3(path);
  ASSERT_TRUE(result.ok()) << result.reason;
  EXPECT_EQ(result.sizes, (std::array<std::uint16_t, 3>{258, 1, 1}));
  EXPECT_EQ(BytesPerCellOf(result), 1);
}

TEST(ReadDf3, CellsOfEachDepthReadMostSignificantByteFirst) {
  const test::TemporaryFolder folder;
  const Bytes sixteen{0, 2, 0, 1, 0, 1, 0x12, 0x34, 0xff, 0xff};
  const Bytes thirtyTwo{0, 2, 0, 1, 0, 1, 0x12, 0x34, 0x56, 0x78, 0xff, 0xff, 0xff, 0xff};
  const Df3ReadResult a =
      ReadDf3(folder.Write("a.df3", std::string(sixteen.begin(), sixteen.end())));
  const Df3ReadResult b =
      ReadDf3(folder.Write("b.df3", std::string(thirtyTwo.begin(), thirtyTwo.end())));
  ASSERT_TRUE(a.ok() && b.ok());
  const Volume &viewA = a.volume, &viewB = b.volume;
  EXPECT_EQ(viewA.CellValue(0), 0x1234u);
  EXPECT_EQ(viewA.CellValue(1), 65535u);
  EXPECT_EQ(viewA.FullScale(), 65535u);
  // The opposite byte order would give 0x78563412.
  EXPECT_EQ(viewB.CellValue(0), 0x12345678u);
  EXPECT_EQ(viewB.CellValue(viewB.CellIndex(1, 0, 0)), 4294967295u);
  EXPECT_EQ(viewB.FullScale(), 4294967295u);
}

TEST(ReadDf3, MissingFileAndFolderFailWithTheSystemsReason) {
  const test::TemporaryFolder folder;
  const Df3ReadResult missing = ReadDf3(folder.Path() / "absent.df3");
  EXPECT_EQ(missing.failure, Df3Failure::kCannotOpen);
  EXPECT_EQ(missing.reason, "the file could not be opened: No such file or directory");
  const Df3ReadResult directory = ReadDf3(folder.Path());
  // A folder can be opened for reading on POSIX systems; it is the read that fails, so the failure
  // kind differs from that of the missing file.
  EXPECT_EQ(directory.failure, Df3Failure::kCannotRead);
  EXPECT_EQ(directory.reason, "the file could not be read: Is a directory");
}

// A pipe has no length to check beforehand: it is read no further than one byte past the
// longest body the header allows, so that one that never ends cannot keep the reader.
TEST(ReadDf3, APipeIsReadNoFurtherThanItsHeaderAllows) {
  const test::TemporaryFolder folder;
  const auto fifo = folder.Path() / "stream.df3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader closes the pipe while the writer still has bytes for it.
  const auto pipeSignal = std::signal(SIGPIPE, SIG_IGN);
  // The writer needs its own thread: its open waits until ReadDf3 opens the reading end, and on a
  // single thread neither would go on.
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    const Bytes header{0, 2, 0, 2, 0, 2};
    out.write(reinterpret_cast<const char*>(header.data()), 6);
    // This is more than the 65536 bytes a Linux pipe buffers by default, so the writer cannot
    // finish before the reader closes its end.
    out << std::string(100000, 'x');
  });
  const Df3ReadResult result = ReadDf3(fifo);
  writer.join();
  // The old handler comes back after the join, since until then the writer can still write to the
  // closed pipe and raise SIGPIPE.
  std::signal(SIGPIPE, pipeSignal);
  EXPECT_EQ(result.failure, Df3Failure::kBadLength);
  // The longest body is 8 cells of 4 bytes, 38 bytes with the header. Reading stops at the 39th
  // byte, so the reason cannot give the true length.
  EXPECT_EQ(result.reason, "6 + 8 cells need 14, 22 or 38 bytes; the file has more than 38");
}

// The check sees the header's sizes before any cell is read: its refusal is the file's failure,
// even for a pipe whose length would have been wrong too.
TEST(ReadDf3, ASizeCheckRefusesTheFileFromItsHeader) {
  const test::TemporaryFolder folder;
  const auto fifo = folder.Path() / "stream.df3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer sends the header alone, which the reader takes in full before it refuses, so no
  // write meets a closed pipe and SIGPIPE needs no handling here.
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    const Bytes header{0xff, 0xff, 0xff, 0xff, 0, 1};
    out.write(reinterpret_cast<const char*>(header.data()), 6);
  });
  std::array<std::uint16_t, 3> seen{};
  // The text returned by the check becomes the failure's reason; an empty text lets the read go
  // on, as the last case of this test shows.
  const Df3ReadResult result = ReadDf3(fifo, [&](const std::array<std::uint16_t, 3>& sizes) {
    seen = sizes;
    return std::string("too many cells");
  });
  writer.join();
  EXPECT_EQ(seen, (std::array<std::uint16_t, 3>{65535, 65535, 1}));
  EXPECT_EQ(result.failure, Df3Failure::kRefusedSizes);
  EXPECT_EQ(result.reason, "too many cells");
  const auto sound = folder.Write("sound.df3", std::string({0, 1, 0, 1, 0, 1, 7}));
  EXPECT_TRUE(ReadDf3(sound, [](const auto&) { return std::string(); }).ok());
}

// One visit per band of rows and layer, as ReadDf3InBands hands them.
struct Visit {
  std::int32_t y0, z, rows;
  std::vector<std::uint32_t> values;
  // Compares the members one by one, values included, so whole lists of visits can be compared
  // with EXPECT_EQ.
  bool operator==(const Visit&) const = default;
};

// Collects the visits in the order they arrive and passes the read's own outcome out through
// result, which callers must check separately.
std::vector<Visit> VisitsOf(const std::filesystem::path& path, std::size_t bandCells,
                            Df3ReadResult& result) {
  std::vector<Visit> visits;
  result = ReadDf3InBands(path, bandCells, [&](const Df3Band& band) {
    Visit visit{band.y0, band.z, band.rows.ySize, {}};
    for (std::size_t i = 0; i < band.rows.CellCount(); ++i) {
      visit.values.push_back(band.rows.Value(i));
    }
    // A band names the sizes of the whole volume, not its own. This ties the helper to files of 3
    // x 5 x 2 cells.
    EXPECT_EQ(band.volumeSizes, (std::array<std::int32_t, 3>{3, 5, 2}));
    visits.push_back(std::move(visit));
  });
  return visits;
}

// Bands of whole rows, each in every layer before the next band, every cell once, at most the
// band's cells held: the same from a file and from a pipe.
TEST(ReadDf3InBands, HandsOverEveryCellOnceInBandsOfRows) {
  const test::TemporaryFolder folder;
  // The braces make a list of characters, zeros included; a string literal would end at its first
  // zero byte.
  std::string file({0, 3, 0, 5, 0, 2});
  // Two bytes a cell with a high byte of 0, so cell x + 3 * y + 15 * z holds its own index.
  for (int i = 0; i < 30; ++i) file += std::string({0, static_cast<char>(i)});
  const auto path = folder.Write("v.df3", file);
  Df3ReadResult result;
  // 7 cells hold two rows of 3.
  const std::vector<Visit> visits = VisitsOf(path, 7, result);
  ASSERT_TRUE(result.ok()) << result.reason;
  EXPECT_EQ(BytesPerCellOf(result), 2);
  EXPECT_EQ(result.volume.CellCount(), 0u);
  // The 5 rows split into bands of 2, 2 and 1. Each band's second visit starts 15 higher than its
  // first, the number of cells in a layer.
  const std::vector<Visit> expected = {
      {0, 0, 2, {0, 1, 2, 3, 4, 5}},       {0, 1, 2, {15, 16, 17, 18, 19, 20}},
      {2, 0, 2, {6, 7, 8, 9, 10, 11}},     {2, 1, 2, {21, 22, 23, 24, 25, 26}},
      {4, 0, 1, {12, 13, 14}},             {4, 1, 1, {27, 28, 29}}};
  EXPECT_EQ(visits, expected);

  const auto fifo = folder.Path() / "stream.df3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The temporary stream is flushed and closed at the end of the statement, which gives the reader
  // its end of file.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << file; });
  Df3ReadResult piped;
  const std::vector<Visit> pipedVisits = VisitsOf(fifo, 7, piped);
  writer.join();
  ASSERT_TRUE(piped.ok()) << piped.reason;
  EXPECT_EQ(pipedVisits, expected);

  // A band larger than a layer holds the whole layer; a band smaller than a row, one row.
  EXPECT_EQ(VisitsOf(path, 1000, result).size(), 2u);
  // 5 rows in each of 2 layers make 10 visits.
  EXPECT_EQ(VisitsOf(path, 1, result).size(), 10u);
}

TEST(ReadDf3InBands, FailsAsReadDf3Does) {
  const test::TemporaryFolder folder;
  const auto path = folder.Write("long.df3", std::string({0, 1, 0, 1, 0, 1, 7, 7, 7}));
  // The callback fails the test if it is ever called: a wrong length has to be found before any
  // band is handed over.
  const Df3ReadResult result = ReadDf3InBands(path, 16, [](const Df3Band&) { FAIL(); });
  EXPECT_EQ(result.failure, Df3Failure::kBadLength);
  EXPECT_EQ(result.reason, ReadDf3(path).reason);
}

TEST(InferDf3BytesPerCell, TriesFourThenTwoThenOneBytes) {
  EXPECT_EQ(InferDf3BytesPerCell({4, 3, 2}, 24), 1);
  EXPECT_EQ(InferDf3BytesPerCell({4, 3, 2}, 48), 2);
  EXPECT_EQ(InferDf3BytesPerCell({4, 3, 2}, 96), 4);
  // 72 bytes would be 3 for each cell, which is no df3 depth.
  EXPECT_EQ(InferDf3BytesPerCell({4, 3, 2}, 72), std::nullopt);
  // With no cells, an empty body fits every width, and 4 wins because it is tried first.
  EXPECT_EQ(InferDf3BytesPerCell({0, 3, 2}, 0), 4);
  // The largest body has about 1.1e15 bytes, far beyond 32 bits, so the product must be formed in
  // 64 bits; the ull does the same for the expected length.
  EXPECT_EQ(InferDf3BytesPerCell({65535, 65535, 65535}, 4 * 65535ull * 65535 * 65535), 4);
}

}  // namespace
}  // namespace voxloom
