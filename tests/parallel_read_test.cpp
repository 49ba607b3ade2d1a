#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/text/voxel_text_reader.h"
#include "core/text/voxel_text_reader.h"
#include "tests/support/read_cases.h"
#include "tests/support/read_outcome.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// Chunk sizes around the cut search's reach, down to cuts at every byte, and one chunk for all.
constexpr std::size_t kChunkSizes[] = {1, 2, 3, 7, 16, 63, 64, 65, 1000, std::size_t{1} << 20};

// Grids beyond this are refused, so that comparing the cells of mistyped sizes costs nothing.
constexpr std::size_t kCellLimit = std::size_t{1} << 26;

// What differs between the sequential and the given read of path: empty when nothing does.
// The sequential read in the layout of settings.
ParallelReadSettings SequentialLike(const ParallelReadSettings& settings) {
  ParallelReadSettings sequential = ParallelReadSettings::OneThread();
  sequential.layout = settings.layout;
  return sequential;
}

std::string Difference(const std::filesystem::path& path, const ParallelReadSettings& settings) {
  const std::string difference =
      test::OutcomeDifference(test::ReadWith(path, settings, kCellLimit),
                              test::ReadWith(path, SequentialLike(settings), kCellLimit));
  if (difference.empty()) return "";
  return difference + " (chunks of " + std::to_string(settings.chunkSize) + ", " +
         std::to_string(settings.threads) + " threads)";
}

// What a read of path gives in every way other than the window's: whole numbers at 16 and 32
// bits, real values through a range at each depth, and the range of the real values.
struct DeepOutcome {
  std::string describe;
  std::vector<std::uint32_t> cells;
  std::uint64_t clamped = 0;
  double min = 0;
  double max = 0;
  bool operator==(const DeepOutcome&) const = default;
};

std::vector<DeepOutcome> DeepOutcomes(const std::filesystem::path& path,
                                      const ParallelReadSettings& settings) {
  std::vector<DeepOutcome> outcomes;
  auto cellsOf = [](const Volume& volume) {
    std::vector<std::uint32_t> cells;
    for (std::size_t i = 0; i < volume.CellCount(); ++i) cells.push_back(volume.CellValue(i));
    return cells;
  };
  for (const CellDepth depth : {CellDepth::k16, CellDepth::k32}) {
    Volume volume(depth, kCellLimit);
    const LoadResult load = ReadVoxelText(path, volume, settings);
    outcomes.push_back({load.Describe(), cellsOf(volume), load.clampedCells});
  }
  for (const CellDepth depth : {CellDepth::k8, CellDepth::k16, CellDepth::k32}) {
    Volume volume(depth, kCellLimit);
    const LoadResult mapped = ReadVoxelText(path, volume, {-3.5, 200.25}, settings);
    outcomes.push_back({mapped.Describe(), cellsOf(volume), mapped.clampedCells});
  }
  const LoadResult found = FindValueRange(path, settings);
  const ValueRange range = found.foundRange.value_or(ValueRange{});
  outcomes.push_back({found.Describe(), {}, 0, range.min, range.max});
  return outcomes;
}

// What differs between the deep reads of path on one thread and with the given settings.
std::string DeepDifference(const std::filesystem::path& path,
                           const ParallelReadSettings& settings) {
  const auto expected = DeepOutcomes(path, SequentialLike(settings));
  const auto outcomes = DeepOutcomes(path, settings);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!(outcomes[i] == expected[i])) {
      return "deep read " + std::to_string(i) + ": \"" + outcomes[i].describe + "\" for \"" +
             expected[i].describe + "\" (chunks of " + std::to_string(settings.chunkSize) + ", " +
             std::to_string(settings.threads) + " threads)";
    }
  }
  return "";
}

// Reads path in chunks of every size in kChunkSizes, on one thread and on several, with the
// fastest field finder and with the portable one that a processor without AVX2 runs.
void ExpectSameAsSequential(const std::filesystem::path& path) {
  for (const std::size_t chunkSize : kChunkSizes) {
    for (const unsigned threads : {1u, 4u}) {
      for (const bool portable : {false, true}) {
        auto settings = ParallelReadSettings::Split(chunkSize, threads);
        settings.portableParser = portable;
        const char* const parser = portable ? " (portable parser)" : "";
        EXPECT_EQ(Difference(path, settings), "") << path.filename() << parser;
        EXPECT_EQ(DeepDifference(path, settings), "") << path.filename() << parser;
      }
    }
  }
}

TEST(ParallelRead, EqualsTheSequentialReadOnTheEdgeCases) {
  const voxloom::test::TemporaryFolder folder;
  for (const auto& c : test::kReadCases) {
    ExpectSameAsSequential(folder.Write(c.name, c.text));
  }
}

// The named seeds only: the inputs libFuzzer added (named by their hash) are replayed by the
// fuzz target itself, which makes the same comparison, and here under the sanitizers they
// would take many minutes.
TEST(ParallelRead, EqualsTheSequentialReadOnTheFuzzSeeds) {
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VOXLOOM_FUZZ_CORPUS)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 40 && name.find_first_not_of("0123456789abcdef") == std::string::npos) {
      continue;
    }
    ExpectSameAsSequential(entry.path());
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

// How a generated text goes wrong.
enum class Fault { kNone, kBadField, kCutShort, kJunkAfterTheLastValue };

// A volume of the given sizes as text, its values and separators in every accepted form,
// with the fault planted at a random place.
std::string VolumeText(std::int32_t x, std::int32_t y, std::int32_t z, Fault fault,
                       std::mt19937& random, bool reals = false) {
  static const char* const kOddValues[] = {"-7",      "+12",        "007",         "-0",
                                           "9999999", "2147483647", "-2147483648", "0000000000012"};
  static const char* const kSeparators[] = {
      ",", ",", ",", "\n", "\n", "\r\n", "\r", " , ", "\t\n", ",\n", "\n\n\r\n", ",\r\n",
      // Longer than a cut may move: the cut there fails and the sequential scanner takes over.
      "                                                                         ,"};
  static const char* const kBadFields[] = {"1.5", "x",   "",   "-",   "+",    "99999999999",
                                           "1 2", "+ 4", "7x", "1e3", "\x01", ",,"};
  static const char* const kRealValues[] = {"0.25", "-1.5e-3", ".5",     "5.",   "+7",
                                            "1E2",  "-0.0",    "199.99", "1e-9", "250.5"};
  static const char* const kBadReals[] = {"nan", "inf", "-inf", "0x1p3", "1e", "1.2.3",
                                          "1e999", ". 5", "e3", "+-1", "1,,2"};
  auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };

  std::vector<std::string> fields = {std::to_string(x), std::to_string(y), std::to_string(z)};
  for (std::int64_t i = 0; i < std::int64_t{x} * y * z; ++i) {
    if (reals && random() % 2 == 0) {
      fields.push_back(pick(kRealValues));
    } else {
      fields.push_back(random() % 8 == 0 ? pick(kOddValues) : std::to_string(random() % 256));
    }
  }
  const auto badField = [&] {
    return reals && random() % 2 == 0 ? pick(kBadReals) : pick(kBadFields);
  };
  if (fault == Fault::kBadField) {
    fields[random() % fields.size()] = badField();
  } else if (fault == Fault::kJunkAfterTheLastValue) {
    fields.push_back(badField());
  }
  // Mostly the customary layout: a row of x values per line.
  std::string text = random() % 10 == 0 ? "\xEF\xBB\xBF" : "";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += random() % 4 == 0 ? pick(kSeparators) : (i - 3) % x == 0 ? "\n" : ",";
    text += fields[i];
  }
  if (random() % 2 == 0) text += "\n";
  if (fault == Fault::kCutShort) text.resize(random() % text.size());
  return text;
}

TEST(ParallelRead, EqualsTheSequentialReadOnRandomVolumesWithPlantedFaults) {
  const voxloom::test::TemporaryFolder folder;
  std::mt19937 random(2024);
  for (int i = 0; i < 300; ++i) {
    const auto fault = static_cast<Fault>(i % 4);
    const auto x = static_cast<std::int32_t>(1 + random() % 12);
    const auto y = static_cast<std::int32_t>(1 + random() % 6);
    const auto z = static_cast<std::int32_t>(1 + random() % 4);
    const auto path = folder.Write("volume.txt", VolumeText(x, y, z, fault, random));
    const auto settings = ParallelReadSettings::Split(1 + random() % 200,
                                                      1 + static_cast<unsigned>(random() % 5));
    EXPECT_EQ(Difference(path, settings), "") << "volume " << i;
  }
}

TEST(ParallelRead, DeepReadsEqualTheSequentialReadOnRandomRealVolumesWithPlantedFaults) {
  const voxloom::test::TemporaryFolder folder;
  std::mt19937 random(99);
  for (int i = 0; i < 200; ++i) {
    const auto fault = static_cast<Fault>(i % 4);
    const auto x = static_cast<std::int32_t>(1 + random() % 12);
    const auto y = static_cast<std::int32_t>(1 + random() % 6);
    const auto z = static_cast<std::int32_t>(1 + random() % 4);
    const auto path = folder.Write("volume.txt", VolumeText(x, y, z, fault, random, true));
    const auto settings = ParallelReadSettings::Split(1 + random() % 200,
                                                      1 + static_cast<unsigned>(random() % 5));
    EXPECT_EQ(DeepDifference(path, settings), "") << "volume " << i;
  }
}

// A volume as text in a layout with comments: blanks or commas between its fields, comments
// of every kind (whole lines, after a field, holding separators, longer than a cut may move),
// with the fault planted at a random place.
std::string CommentedText(std::int32_t x, std::int32_t y, std::int32_t z, Fault fault,
                          const TextLayout& layout, std::mt19937& random) {
  static const char* const kBlankSeparators[] = {
      " ", " ", "\t", "\n", "\r\n", "  \n ", "\t\t\r", " # a comment, 1 2 3\n", "\n#\n",
      "\n# a comment longer than a cut may move, with 1,2 3 and 4 in it, and more words\n",
      "                                                                               "};
  static const char* const kCommaSeparators[] = {
      ",", ",", "\n", "\r\n", " , ", ", # a comment, 1 2 3\n", " # after a field, 4,5\r",
      "\n#\n",
      "\n# a comment longer than a cut may move, with 1,2 3 and 4 in it, and more words\n"};
  static const char* const kRealValues[] = {"0.25", "-1.5e-3", ".5", "5.", "+7", "1E2", "250.5"};
  static const char* const kBadFields[] = {"1,5", "x", "7#", "1.5", "1e999", "-", "nan"};
  auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };
  std::vector<std::string> fields = {std::to_string(x), std::to_string(y), std::to_string(z)};
  for (std::int64_t i = 0; i < std::int64_t{x} * y * z; ++i) {
    fields.push_back(random() % 3 == 0 ? pick(kRealValues) : std::to_string(random() % 300));
  }
  if (fault == Fault::kBadField) {
    fields[3 + random() % (fields.size() - 3)] = pick(kBadFields);
  } else if (fault == Fault::kJunkAfterTheLastValue) {
    fields.push_back(pick(kBadFields));
  }
  std::string text = random() % 4 == 0 ? "# a header, 1 2 3\n" : "";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      text += random() % 3 == 0 ? layout.blankSeparated ? pick(kBlankSeparators)
                                                        : pick(kCommaSeparators)
              : (i - 3) % x == 0 ? "\n"
              : layout.blankSeparated ? " "
                                      : ",";
    }
    text += fields[i];
  }
  if (random() % 2 == 0) text += " # the end";
  if (fault == Fault::kCutShort) text.resize(random() % text.size());
  return text;
}

TEST(ParallelRead, EqualsTheSequentialReadInEveryLayoutWithComments) {
  const voxloom::test::TemporaryFolder folder;
  std::mt19937 random(18);
  for (int i = 0; i < 300; ++i) {
    const TextLayout layout{i % 2 == 0, true};
    const auto fault = static_cast<Fault>(i / 2 % 4);
    const auto x = static_cast<std::int32_t>(1 + random() % 12);
    const auto y = static_cast<std::int32_t>(1 + random() % 6);
    const auto z = static_cast<std::int32_t>(1 + random() % 4);
    const auto path = folder.Write("volume.txt", CommentedText(x, y, z, fault, layout, random));
    auto settings = ParallelReadSettings::Split(1 + random() % 200,
                                                1 + static_cast<unsigned>(random() % 5));
    settings.layout = layout;
    EXPECT_EQ(Difference(path, settings), "") << "volume " << i;
    EXPECT_EQ(DeepDifference(path, settings), "") << "volume " << i;
  }
}

// Large enough for the default settings to read in chunks, on the calling thread alone and
// then over threads, with chunks of their size.
TEST(ParallelRead, EqualsTheSequentialReadOnLargerVolumesWithTheDefaultSettings) {
  const voxloom::test::TemporaryFolder folder;
  std::mt19937 random(7);
  const ParallelReadSettings defaults;
  struct Size {
    std::int32_t x, y, z;
    std::uint64_t atLeast, below;
  };
  const Size sizes[] = {
      {64, 32, 16, defaults.minimumChunkedFileSize, defaults.minimumFileSize},
      {256, 128, 48, defaults.minimumFileSize, UINT64_MAX}};
  for (const Size& size : sizes) {
    for (const Fault fault :
         {Fault::kNone, Fault::kBadField, Fault::kCutShort, Fault::kJunkAfterTheLastValue}) {
      const std::string text = VolumeText(size.x, size.y, size.z, fault, random);
      if (fault != Fault::kCutShort) {
        ASSERT_GE(text.size(), size.atLeast);
        ASSERT_LT(text.size(), size.below);
      }
      const auto path = folder.Write("large.txt", text);
      EXPECT_EQ(Difference(path, defaults), "") << size.x << " fault " << static_cast<int>(fault);
      const std::string reals = VolumeText(size.x, size.y, size.z, fault, random, true);
      EXPECT_EQ(DeepDifference(folder.Write("large-reals.txt", reals), defaults), "")
          << size.x << " fault " << static_cast<int>(fault);
    }
  }
}

}  // namespace
}  // namespace voxloom
