/*
 * Holds tables of texts with the outcome that reading each one must give. The first table uses
 * commas between fields and records flags, sizes, cells and message; the second gives each text
 * its own layout and adds how the refused field looks. Both expect the grid as the read leaves it,
 * even after a failure: values ahead of the refused field stay and the rest are 0. The PrintTo
 * overloads make GoogleTest show a case by its name.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/text/load_result.h"
#include "core/text/text_layout.h"
#include "tests/support/example_volume.h"

namespace voxloom::test {

using Cells = std::vector<Cell>;
using Dims = std::array<std::int32_t, 3>;

// Success and sizes are recorded apart because a read can fail after taking its sizes: "2,2,1"
// followed by three values has ok false, dimensionsRead true and the cells 1, 2, 3, 0.
struct ReadCase {
  const char* name;
  std::string text;
  // Stays true when values are clamped or when text follows the last cell needed: a 1,1,1 grid
  // takes 7 from "7,8,9" and ignores the rest.
  bool ok;
  // True even for sizes that are then refused: "0,3,2" counts as read, with dims 0, 3, 2, while
  // "4,3" does not and leaves 0, 0, 0.
  bool dimensionsRead;
  Dims dims;     // expected sizes; the start-up 0, 0, 0 when they were not read
  // A single 0 where the sizes were missing or refused. Otherwise it has one entry per cell, so
  // "5, ,6" in a grid of three gives 5, 0, 0: the 6 after the refused field is not stored.
  Cells cells;   // the whole grid expected afterwards
  // Lines and columns count from 1, and a byte order mark takes no column. The place is the
  // refused field's first byte after any blanks, so "  1e3" is at column 3; for an empty field it
  // is the comma, and for a text that ends early it is just past the last byte, so "4,3" gives
  // column 4.
  std::string where;  // LoadResult::Describe(), empty when ok
};

// GoogleTest finds this through the argument's namespace, so it must stay in the one that declares
// ReadCase.
inline void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Fills up with zeros, as the cells a read did not reach hold. size must not be below
// cells.size(), or resize would drop values.
inline Cells Padded(Cells cells, std::size_t size) {
  cells.resize(size, 0);
  return cells;
}

// Texts with the outcome a read of each must give: the main paths, every refusal and the
// edge cases of the field rules.
// clang-format off
inline const ReadCase kReadCases[] = {
    {"Example", kExampleText, true, true, {4, 3, 2}, kExampleCells, ""},
    {"ExampleOnOneLine",
     "4,3,2,0,100,100,0,50,255,255,50,0,100,100,0,0,50,50,0,25,100,100,25,0,25,25,0", true,
     true, {4, 3, 2}, kExampleCells, ""},
    {"ValuesAreClamped", "2,1,1\n-5,300", true, true, {2, 1, 1}, {0, 255}, ""},
    {"ExtremeValuesAreClamped", "3,1,1\n-2147483648,2147483647,-0", true, true, {3, 1, 1},
     {0, 255, 0}, ""},
    {"SignsAndLeadingZeros", "3,1,1\n+5,007,-0000000000003", true, true, {3, 1, 1}, {5, 7, 0},
     ""},
    {"SurplusIsNeverRead", "1,1,1\n7,8,9", true, true, {1, 1, 1}, {7}, ""},
    {"InvalidSurplusIsNeverJudged", "1,1,1\n7\nnot numbers,, 1.5\x01", true, true, {1, 1, 1},
     {7}, ""},
    {"LastValueAtEndOfFile", "2,1,1\n4,5", true, true, {2, 1, 1}, {4, 5}, ""},
    {"CrLfLineEnds", "2,1,1\r\n4\r\n5\r\n", true, true, {2, 1, 1}, {4, 5}, ""},
    {"LoneCrLineEnds", "2,1,1\r4\r5", true, true, {2, 1, 1}, {4, 5}, ""},
    {"ByteOrderMark", "\xEF\xBB\xBF" "2,1,1\n4,5", true, true, {2, 1, 1}, {4, 5}, ""},
    {"BlanksAroundFields", " 2 ,\t1,1\t\n  4 ,\t 5 \t", true, true, {2, 1, 1}, {4, 5}, ""},
    {"BlankLinesMakeNoField", "\n\n2,1,1\n\n\r\n \t\n4\n\n5\n\n", true, true, {2, 1, 1},
     {4, 5}, ""},
    {"CommaAtLineEnd", "2,1,1,\n4,\r\n5,", true, true, {2, 1, 1}, {4, 5}, ""},

    {"EmptyFile", "", false, false, {0, 0, 0}, {0},
     "line 1, column 1: the file ends after 0 of 3 sizes"},
    {"TwoSizesOnly", "4,3", false, false, {0, 0, 0}, {0},
     "line 1, column 4: the file ends after 2 of 3 sizes"},
    {"BadThirdSize", "4,3,x\n1", false, false, {0, 0, 0}, {0},
     "line 1, column 5: \"x\" is not a whole number"},
    {"SizeOutOfRange", "4,99999999999,2", false, false, {0, 0, 0}, {0},
     "line 1, column 3: \"99999999999\" is outside the 32-bit integer range"},
    {"CommaAtStartOfFile", ",4,3,2", false, false, {0, 0, 0}, {0},
     "line 1, column 1: an empty field before this comma"},
    {"ZeroSize", "0,3,2\n", false, true, {0, 3, 2}, {0},
     "line 1, column 1: the size 0 is not positive"},
    {"NegativeSize", "4,\n-3,2\n1", false, true, {4, -3, 2}, {0},
     "line 2, column 1: the size -3 is not positive"},
    {"TooFewValues",
     "4,3,2\n0,100,100,0\n50,255,255,50\n0,100,100,0\n0,50,50,0\n25,100,100,25\n0,25,25\n", false,
     true, {4, 3, 2}, Padded(Cells(kExampleCells.begin(), kExampleCells.end() - 1), 24),
     "line 8, column 1: the file ends after 23 of 24 values"},
    {"TooFewValuesNoFinalLineEnd", "2,2,1\n1,2\n3", false, true, {2, 2, 1}, {1, 2, 3, 0},
     "line 3, column 2: the file ends after 3 of 4 values"},
    {"EmptyFieldBetweenCommas", "3,1,1\n5, ,6", false, true, {3, 1, 1}, {5, 0, 0},
     "line 2, column 4: an empty field before this comma"},
    {"CommaAtStartOfLine", "3,1,1\n5\n,6,7", false, true, {3, 1, 1}, {5, 0, 0},
     "line 3, column 1: an empty field before this comma"},
    {"CommaAfterBlankLine", "2,1,1,\n\n,5,6", false, true, {2, 1, 1}, {0, 0},
     "line 3, column 1: an empty field before this comma"},
    {"Fraction", "3,1,1\n9,1.5,2", false, true, {3, 1, 1}, {9, 0, 0},
     "line 2, column 3: \"1.5\" is not a whole number"},
    {"Exponent", "3,1,1\r\n9\r\n  1e3  ,2", false, true, {3, 1, 1}, {9, 0, 0},
     "line 3, column 3: \"1e3\" is not a whole number"},
    {"InnerBlank", "2,1,1\n1 2,3", false, true, {2, 1, 1}, {0, 0},
     "line 2, column 1: \"1 2\" is not a whole number"},
    {"LoneSign", "2,1,1\n4,-", false, true, {2, 1, 1}, {4, 0},
     "line 2, column 3: \"-\" is not a whole number"},
    {"SignThenBlank", "2,1,1\n+ 4,5", false, true, {2, 1, 1}, {0, 0},
     "line 2, column 1: \"+ 4\" is not a whole number"},
    {"LongTextIsShortened", "1,1,1\nabcdefghijklmnopqrstuvwxyz", false, true, {1, 1, 1}, {0},
     "line 2, column 1: \"abcdefghijklmnopqrst...\" is not a whole number"},
    {"UnprintableBytesAreMasked", "1,1,1\n\x7F\xC3\xA9", false, true, {1, 1, 1}, {0},
     "line 2, column 1: \"???\" is not a whole number"},
    {"LastExpectedValueIsJudgedWhole", "1,1,1\n7x,8", false, true, {1, 1, 1}, {0},
     "line 2, column 1: \"7x\" is not a whole number"},
    {"ValueOutOfRange", "2,1,1\n3,-2147483649", false, true, {2, 1, 1}, {3, 0},
     "line 2, column 3: \"-2147483649\" is outside the 32-bit integer range"},
    {"TenDigitsInRange", "2,1,1\n2147483647,0000000000000000012", true, true, {2, 1, 1},
     {255, 12}, ""},
    {"ColumnsSkipTheByteOrderMark", "\xEF\xBB\xBF" "2,x,1", false, false, {0, 0, 0}, {0},
     "line 1, column 3: \"x\" is not a whole number"},
};
// clang-format on

// Text in the other layouts: blank-separated, and with # comments; the cells, or where and
// why the read fails and what the refused field looks like.
struct LayoutCase {
  const char* name;
  TextLayout layout;
  std::string text;
  // The whole grid after the read, as in ReadCase; a single 0 when the sizes themselves were
  // refused.
  Cells cells;
  // Empty means that the read must succeed, as this struct has no flag for it.
  std::string where;
  // A real number is told apart only among the values: "0.5" as a value gives kRealNumber, but
  // "2.0" as a size stays kOther. Blanks in place of commas give kBlankSeparated in both places.
  FieldLook look = FieldLook::kOther;
};

inline void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// The first flag makes blanks the separators, the second lets # start a comment. With blanks as
// separators a comma belongs to the field, so "1,5" is refused as a whole.
inline constexpr TextLayout kBlanks{true, false};
inline constexpr TextLayout kBlanksAndComments{true, true};
inline constexpr TextLayout kCommasAndComments{false, true};

// Several entries mark a rule's limit: # opens a comment only where a field could start, so "1 2
// #, 9 9" gives 1 and 2 while "7#" is refused.
inline const LayoutCase kLayoutCases[] = {
    {"SavetxtStyle", kBlanks, "2 2 1\n1 2\n3 4\n", {1, 2, 3, 4}, ""},
    {"TabsAndRunsOfBlanks", kBlanks, "\t2\t 2  1\r\n 1\t\t2 \n\n3    4", {1, 2, 3, 4}, ""},
    {"ACommaIsNoSeparator", kBlanks, "2 1 1\n1,5 2\n", {0, 0},
     "line 2, column 1: \"1,5\" is not a whole number"},
    {"ARealWhereAWholeNumberMustBe", kBlanks, "2 1 1\n1 2.5 3\n", {1, 0},
     "line 2, column 3: \"2.5\" is not a whole number", FieldLook::kRealNumber},
    {"CommentLinesAndCommentsAfterFields", kBlanksAndComments,
     "# from numpy\n2 2 1 # sizes\n#\n1 2 #, 9 9\n  # 9\n3 4 # the end", {1, 2, 3, 4}, ""},
    {"AHashInsideAFieldIsNoComment", kBlanksAndComments, "2 1 1\n1 7#\n", {1, 0},
     "line 2, column 3: \"7#\" is not a whole number"},
    {"CommentsBetweenCommas", kCommasAndComments,
     "# header, 1, 2\n2,2,1 # sizes, 5\n1, # one\n2\n# 9,9\r\n3,4 #", {1, 2, 3, 4}, ""},
    {"NoCommentsInTheWindowsLayout", TextLayout{}, "# x\n1,1,1\n5\n", {0},
     "line 1, column 1: \"# x\" is not a whole number"},
    {"BlanksWhereCommasMustBe", TextLayout{}, "2 2 1\n1 2\n3 4\n", {0},
     "line 1, column 1: \"2 2 1\" is not a whole number", FieldLook::kBlankSeparated},
    {"BlanksBetweenValues", TextLayout{}, "4,1,1\n1 2 3 4\n", {0, 0, 0, 0},
     "line 2, column 1: \"1 2 3 4\" is not a whole number", FieldLook::kBlankSeparated},
    {"ARealWhereAWholeNumberMustBeAmongCommas", TextLayout{}, "2,1,1\n0.5,1\n", {0, 0},
     "line 2, column 1: \"0.5\" is not a whole number", FieldLook::kRealNumber},
    {"ARealSizeIsNoSignOfRealValues", TextLayout{}, "2.0,1,1\n1,1\n", {0},
     "line 1, column 1: \"2.0\" is not a whole number"},
};

}  // namespace voxloom::test
