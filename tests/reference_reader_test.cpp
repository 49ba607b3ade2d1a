#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/read_cases.h"
#include "tests/support/reference_comparison.h"
#include "tests/support/reference_reader.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

// The reference reader gives the hand-written outcome of every case of the table.
TEST(ReferenceReader, GivesTheOutcomeOfEveryReadCase) {
  for (const test::ReadCase& c : test::kReadCases) {
    const test::ReferenceRead read = test::ReadReference(c.text, test::ReferenceValues::kWhole);
    EXPECT_EQ(read.ok, c.ok) << c.name;
    EXPECT_EQ(read.dimensionsRead, c.dimensionsRead) << c.name;
    EXPECT_EQ(read.Describe(), c.where) << c.name;
    for (std::size_t i = 0; i < read.values.size(); ++i) {
      EXPECT_EQ(read.WholeCell(i, CellDepth::k8), c.cells[i]) << c.name << " cell " << i;
    }
  }
}

// And of every case of the layouts' table: blank-separated text and # comments.
TEST(ReferenceReader, GivesTheOutcomeOfEveryLayoutCase) {
  for (const test::LayoutCase& c : test::kLayoutCases) {
    const test::ReferenceRead read =
        test::ReadReference(c.text, test::ReferenceValues::kWhole, kMaxCells, c.layout);
    EXPECT_EQ(read.Describe(), c.where) << c.name;
    EXPECT_EQ(read.look, c.look) << c.name;
    // Values, then zeros; the start-up grid of one zero cell when none was sized.
    test::Cells cells(std::max<std::size_t>(read.cells, 1), 0);
    for (std::size_t i = 0; i < read.values.size(); ++i) cells[i] = read.WholeCell(i, CellDepth::k8);
    EXPECT_EQ(cells, c.cells) << c.name;
  }
}

struct RealCase {
  const char* name;
  std::string text;
  std::string where;  // empty when the read succeeds
};

// Real fields: what is refused, and which reason wins when a field has two faults.
const RealCase kRealCases[] = {
    {"Forms", "6,1,1\n0.25,-1.5e-3,7,.5,5.,+1E+2", ""},
    {"TinyBecomesZero", "1,1,1\n1e-400", ""},
    {"Hex", "1,1,1\n0x1p3", "line 2, column 1: \"0x1p3\" is not a real number"},
    {"Infinity", "1,1,1\n-inf", "line 2, column 1: \"-inf\" is not a real number"},
    {"BareExponent", "1,1,1\n1e", "line 2, column 1: \"1e\" is not a real number"},
    {"TooLarge", "1,1,1\n1e999", "line 2, column 1: \"1e999\" is too large for a real number"},
    {"TooLargeThenText", "1,1,1\n1e999 x",
     "line 2, column 1: \"1e999 x\" is too large for a real number"},
    {"TooLargeWithText", "1,1,1\n1e999x", "line 2, column 1: \"1e999x\" is not a real number"},
    {"TextAfterBlank", "1,1,1\n1.5 2", "line 2, column 1: \"1.5 2\" is not a real number"},
    {"TooLong", "1,1,1\n" + std::string(1001, '1'),
     "line 2, column 1: \"11111111111111111111...\" is longer than the 1000 bytes a real number "
     "may take"},
    {"LongestTaken", "1,1,1\n" + std::string(1000, '0'), ""},
    {"SizesStayWhole", "1.0,1,1\n1", "line 1, column 1: \"1.0\" is not a whole number"},
};

TEST(ReferenceReader, JudgesRealFieldsAsTheReadmeSays) {
  for (const RealCase& c : kRealCases) {
    EXPECT_EQ(test::ReadReference(c.text, test::ReferenceValues::kReal).Describe(), c.where)
        << c.name;
  }
}

// Every reader, of every depth and value kind, on one thread with a read buffer of a few bytes,
// split over threads and through a pipe, equals the reference on the edge cases of the three
// tables, in each of the four layouts.
TEST(ReferenceReader, EveryReaderEqualsIt) {
  const test::TemporaryFolder folder;
  std::vector<std::string> texts;
  for (const test::ReadCase& c : test::kReadCases) texts.push_back(c.text);
  for (const RealCase& c : kRealCases) texts.push_back(c.text);
  for (const test::LayoutCase& c : test::kLayoutCases) texts.push_back(c.text);
  for (const std::string& text : texts) {
    const auto path = folder.Write("text.txt", text);
    for (const TextLayout layout : {TextLayout{}, test::kCommasAndComments, test::kBlanks,
                                    test::kBlanksAndComments}) {
      const std::string named = text + " (blank-separated " +
                                std::to_string(layout.blankSeparated) + ", comments " +
                                std::to_string(layout.comments) + ")";
      for (const std::size_t buffer : {4, 5, 64}) {
        test::ReaderTrial trial;
        trial.readBufferSize = buffer;
        trial.layout = layout;
        EXPECT_EQ(test::ReadersDifference(path, text, trial), "") << named << " buffer " << buffer;
      }
      EXPECT_EQ(test::BlockParsersDifference(text, layout), "") << named;
    }
  }
}

}  // namespace
}  // namespace voxloom
