/*
 * Runs the built voxloom-cli through bash, one table row at a time, and compares what a user would
 * see: the exit status, the lines on standard error, standard output and the files left behind.
 * The constants and helpers make input files and the bytes expected of them, and kCases joins them
 * to commands. The parameterised test writes a row's files into a fresh folder, prepares its
 * Surroundings, runs the command and compares. The constants are initialised from top to bottom,
 * so one built from another must stand below it. The large samples sit behind functions instead
 * and are made on first use.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/support/example_volume.h"
#include "tests/support/image_files.h"
#include "tests/support/memory_use.h"
#include "tests/support/test_files.h"
#if VOXLOOM_VDB_BUILT
#include "tests/support/vdb_fixture.h"
#endif

namespace voxloom::test {
namespace {

// A file's contents in a case: its bytes, or a large sample's, made on first use, so that a case
// (each is a process of its own) builds only the samples it uses.
class Contents {
 public:
  // With sample_ null, Text() gives the empty bytes_, so a default-made entry stands for an empty
  // file.
  Contents() = default;
  // Implicit, so that a row can write {"a.txt", kSmall} with a plain string. The string is moved
  // in and may hold zero bytes, which a df3 header has in plenty.
  Contents(std::string bytes) : bytes_(std::move(bytes)) {}
  // Needed beside the string constructor because a literal would otherwise take two conversions,
  // to std::string and then to Contents, and an implicit conversion makes only one of its own. The
  // length is found by the first zero byte, so binary contents have to come as a std::string, as
  // Bytes makes them.
  Contents(const char* bytes) : bytes_(bytes) {}
  // Takes the address of a function such as LargeText, not its result, so that filling kCases
  // builds no large text. The function must return a reference that outlives the call, which the
  // ones here do by keeping a static string.
  Contents(const std::string& (*sample)()) : sample_(sample) {}

  // A sample function wins over bytes_. The first call for a sample pays for building it, and
  // later calls get the same string. For plain bytes the reference lasts only as long as this
  // object.
  const std::string& Text() const { return sample_ != nullptr ? sample_() : bytes_; }

 private:
  // Stays empty when sample_ is set.
  std::string bytes_;
  // Null for contents held in bytes_. The initialiser is needed, as three of the four constructors
  // do not name this member and would otherwise leave the pointer indeterminate for Text() to
  // test.
  const std::string& (*sample_)() = nullptr;
};

using Files = std::map<std::string, Contents>;

// Resolves each entry to its real text, building large samples on the way, so that the result can
// be compared with what FilesIn finds in the folder. The two are compared whole: a file too many,
// one too few and one with other bytes each make them unequal.
std::map<std::string, std::string> TextsOf(const Files& files) {
  std::map<std::string, std::string> texts;
  for (const auto& [name, contents] : files) texts.emplace(name, contents.Text());
  return texts;
}

// What a case needs beyond its files.
enum class Needs {
  // The default of a row, for which Surroundings does nothing.
  kNothing,
  // A mount and not a chmod, since permission bits would not stop root, who has to run this case
  // to be able to mount at all.
  kReadOnlyMount,  // root: "ro" is an empty read-only tmpfs
  // These rows check refusals by file permissions, which root itself would not meet. The tests
  // therefore run as root and the program, within the command, as nobody.
  kRoot,           // root: to run the program as another user with setpriv
  // For the rows that send SIGINT or SIGTERM at a chosen moment and expect that no further write
  // starts, or that the run ends at once.
  kSignalsAtOnce,  // a signal handled as it comes, not held back by ThreadSanitizer
  // This need and the next are settled when the tests are listed, by CasesOfThisBuild, and not
  // while one runs.
  kVdb,            // a build that reads OpenVDB files: the case is left out of others
  kNoVdb,          // a build without OpenVDB: the case is left out of others
};

// One row of kCases, filled by position, so a new member belongs at the end and with a default, or
// each row would have to change. Naming needs means writing standardOutput as well, which is why
// rows give "" before Needs::kRoot and its like.
struct CliCase {
  // Also the name gtest gives the test, so it must be unique among the rows and made of letters,
  // digits and underscores only; gtest stops with an error when it registers any other.
  const char* name;
  // Names are paths relative to the case's folder, and parent folders are made for them, as for
  // "a/cloud.txt". An empty folder cannot be given this way; a row that needs one runs mkdir in
  // its command.
  Files given;
  // Run by bash in the case's folder; $CLI is voxloom-cli.
  std::string command;
  // The status bash ends with, thus that of the last command. Rows that clean up afterwards save
  // it first, as in s=$?; rm in.txt; exit $s. The program's own values in the table are 0 for
  // success, 1 when an input or a save failed and 2 for a usage error; 130 and 143 are 128 plus
  // the number of SIGINT (2) and of SIGTERM (15).
  int exitStatus;
  // Compared whole and in order, so an unexpected warning fails the case as a wrong message does.
  // The stream is the script's, not the program's alone: what other commands would say there has
  // to be silenced in the command, as rows do with 2> /dev/null.
  std::vector<std::string> stderrLines;
  // Every file in the folder afterwards, byte for byte.
  Files left;
  // A row that leaves it out expects nothing at all on standard output. Rows with binary or long
  // output send it through a file or a filter such as grep or head and compare what is left.
  std::string standardOutput = {};
  // Looked at twice: CasesOfThisBuild drops the rows of the other OpenVDB setting, and
  // Surroundings then prepares the case or says why it cannot run.
  Needs needs = Needs::kNothing;
};

// gtest finds this function by argument-dependent lookup and uses it to print a parameter; without
// it a failure would show the struct as raw bytes. It has to stay in the namespace of CliCase to
// be found.
void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

// Takes int so that one list can mix numbers above 127, zeros and characters such as 'P'; a braced
// list of char would refuse 255 as a narrowing conversion where char is signed. Each value is cut
// to its low 8 bits, so Bytes({0, 255}) is the two bytes 00 and FF. Zeros are kept, since the
// bytes are pushed one by one and not read as a C string.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text.push_back(static_cast<char>(byte));
  return text;
}

// The shared example of 4 x 3 x 2 cells, as text. Its 24 cells add up to 1410, which makes the
// mean of 58.75 in kCloudFigures.
const std::string kCloud = kExampleText;
// The file expected of kCloud at 8 bits: a 6-byte header, then 24 cells of one byte, 30 bytes in
// all. Rows take substr(6) of it to get the expected raw output, which is the cells without the
// header.
const std::string kCloudDf3(kExampleDf3.begin(), kExampleDf3.end());
// Two cells with both ends of the 8-bit range. It differs from kCloud in sizes and bytes, so in a
// batch an output written under the wrong name, or out of order in a numbered sequence, shows.
const std::string kSmall = "2,1,1\n0,255\n";
// Whole numbers beyond 0..255, which are clamped and counted.
const std::string kBeyond = "3,1,1\n-4,300,255\n";
// Three sizes of two bytes, most significant first (0 2, 0 1, 0 1 for 2 x 1 x 1), then the cells 0
// and 255. The other df3 literals in these tables are laid out the same way, with 2 or 4 bytes a
// cell at greater depths.
const std::string kSmallDf3 = Bytes({0, 2, 0, 1, 0, 1, 0, 255});
const std::string kBroken = "4,3,2\n0,100,x,0\n";
// Stands for a file that was there before the run. It need not be a readable df3, for it is only
// compared byte for byte: a good save replaces it, a failed or refused one has to leave it.
const std::string kOld = "an older df3, to be kept";

// Adds no separator of its own, so the text passed has to carry it: Repeated("1,", 3) gives 1,1,1,
// with a comma at the end. Zero times gives an empty string.
std::string Repeated(const std::string& text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}
// One row longer than 65535, the most that the two bytes of a size in a df3 header can hold.
// convert, check and inspect are all expected to refuse it with the same words, so that check does
// not pass a file convert could not write.
const std::string kWide = "70000,1,1\n" + Repeated("1,", 70000);

// The example with each cell widened to bytes, most significant first: 16 or 32 bits.
std::string ExampleAtBytesPerCell(std::size_t bytes) {
  // The first 6 bytes of the 8-bit file serve at each depth, since the header holds the three
  // sizes and nothing about the depth. A reader tells that from the file's length: 6 + 24 cells of
  // 1, 2 or 4 bytes make 30, 54 or 102.
  std::string file(kExampleDf3.begin(), kExampleDf3.begin() + 6);
  for (const std::uint8_t cell : kExampleCells) {
    // Zeros in front widen a cell without changing its value: 100 becomes 00 64 in two bytes and
    // 00 00 00 64 in four. That is what whole numbers without --range are expected to give; they
    // are not stretched over the deeper range.
    file.append(bytes - 1, '\0');
    file.push_back(static_cast<char>(cell));
  }
  return file;
}
// Real values: two below the range 0:1.5 or inside it, two above.
const std::string kReals = "5,1,1\n-0.1,0,0.75,1.5,7\n";
// Every form a real may take, from -1.5 to 3.
const std::string kSim = "3,2,1\n-1.5,0,0.25\n1.5e0,.5,3.\n";
// kSim at 16 bits through its own range.
const std::string kSimAutoDf3 = Bytes({0, 3, 0, 2, 0, 1, 0x00, 0x00, 0x55, 0x55, 0x63, 0x8E, 0xAA,
                                       0xAA, 0x71, 0xC7, 0xFF, 0xFF});
// Four equal values, one of them spelled 4.0, so the range found is 4:4. Its width of 0 cannot be
// divided by, and the row expects 0 in every cell and a line that says so, with exit status 0.
const std::string kFlat = "2,2,1\n4,4\n4,4.0\n";
// Real values as numpy's savetxt writes them, with a header and a comment after a value.
const std::string kSavetxt = "# made by numpy\n2 2 1\n1.5 2.5\t3\n  4e0 # last\n";
// Two frames of one animation with different ranges: 0..10 and -10..5.
const std::string kFrame0 = "2,1,1\n0,10\n";
// Together the two frames span -10:10. At 32 bits the 0 of kFrame0 then becomes floor(0.5 *
// 4294967295 + 0.5) = 0x80000000, and the 5 here floor(0.75 * 4294967295 + 0.5) = 0xBFFFFFFF.
// Through a range of its own each frame's larger value would be the top, FF FF FF FF, so the two
// results tell one scale from two. The rows that replace a file between its reads use the pair as
// well, since the first file's range does not suit the second.
const std::string kFrame1 = "2,1,1\n-10,5\n";
// The issue's real value at an exact half of a 16-bit step, with its cell 9638 (0x25A6), in a
// text long enough for the block parser.
const std::string kHalves = "20000,1,1\n" + Repeated("129.73,", 20000);
// The df3 that kHalves makes through -3:899.564: sizes 20000 (0x4E20) x 1 x 1, then the same two
// bytes for each cell. 129.73 lies 132.73 along a range of 902.564, which times 65535 is 9637.5;
// adding one half and taking the floor gives 9638. Arithmetic in another order could land just
// below the half and give 9637.
std::string HalvesDf3() {
  std::string file = Bytes({0x4E, 0x20, 0, 1, 0, 1});
  // The count has to match the 20000 of kHalves, both its sizes line and its repeated field, and
  // the header bytes above.
  for (int i = 0; i < 20000; ++i) file += Bytes({0x25, 0xA6});
  return file;
}
// Values at the start, a quarter, a half and the end of 0:1e-304. At 16 bits the quarter is
// 16383.75 and rounds to 0x4000, the half is 32767.5 and rounds up to 0x8000. A scale worked out
// first, 65535 / 1e-304, would be about 6.6e308, beyond the largest double, and turn each cell
// above 0 into the top; the multiplication has to come before the division.
const std::string kTiny = "4,1,1\n0,2.5e-305,5e-305,1e-304\n";
// A double can hold each of the two values but not their distance of 2e308, the largest double
// being about 1.8e308. The width would become infinite, so the range found is refused, for the
// file alone with auto and for a whole batch with auto-all.
const std::string kHuge = "2,1,1\n-1e308,1e308\n";
// A volume whose text is large enough for the parallel reader, with its df3.
struct LargeSample {
  // Filled in the same loop as df3, cell by cell, so that the input and the output expected of it
  // stay in step.
  std::string text;
  std::string df3;
};
// Cell i holds i % 256, so each row of 256 counts from 0 to 255 and no value needs clamping at 8
// bits. There are 256 * 256 * 24 = 1572864 cells, one byte each in the df3 after its header.
LargeSample MakeLargeSample() {
  // The sizes are repeated by hand in the text's first line and in the header bytes (1 0 is 256),
  // so a change here has to be made there too. kZ goes into a single byte of the header and must
  // stay below 256.
  constexpr int kX = 256, kY = 256, kZ = 24;
  LargeSample sample{"256,256,24\n", Bytes({1, 0, 1, 0, 0, kZ})};
  // Enough for the whole text, so that it is not moved while it grows: a row takes 10 + 180 + 468
  // = 658 digits and 256 separators, 914 bytes, and the 6144 rows about 5.6 million, below the
  // 6291456 reserved.
  sample.text.reserve(std::size_t{6} << 20);
  for (int i = 0; i < kX * kY * kZ; ++i) {
    // The last cell of a row is followed by a newline in place of its comma, as voxel text is
    // customarily laid out, so there is no empty field at the end of a row.
    sample.text.append(std::to_string(i % 256)).push_back(i % kX == kX - 1 ? '\n' : ',');
    sample.df3.push_back(static_cast<char>(i % 256));
  }
  return sample;
}
// A function-local static, built at the first call and once only, then shared by reference. A case
// that uses no large file does not pay for it, and the strings stay valid until the process ends.
const LargeSample& Large() {
  static const LargeSample sample = MakeLargeSample();
  return sample;
}
// This function and its like exist for their type: Contents takes a pointer to a function that
// returns a const std::string&, and could not be given a member of a LargeSample without building
// it first.
const std::string& LargeText() { return Large().text; }
const std::string& LargeDf3() { return Large().df3; }
// For the row in which the shell reads the first line of the redirected file and the program then
// takes over the descriptor where it stands. A reader that went back to offset 0 would meet "a
// header line" where the sizes should be. Expected output is LargeDf3, the same as without the
// line.
const std::string& HeadedLargeText() {
  static const std::string text = "a header line\n" + Large().text;
  return text;
}

// The large sample as numpy's savetxt writes it: blanks between the numbers, and a header.
std::string BlankSeparated(std::string text) {
  // Each comma becomes a blank, the two in the sizes line included; newlines stay and part the
  // rows as before. The parameter is a copy, so the shared sample is left as it is.
  std::replace(text.begin(), text.end(), ',', ' ');
  // The # makes this line a comment, so the sizes are still the first numbers a reader meets,
  // although its text holds numbers too.
  return "# 256 x 256 x 24 cells\n" + text;
}
// Expected to give LargeDf3 byte for byte, since only the separators and a comment differ from
// LargeText. It is kept in a static of its own, because Contents needs a reference that lasts.
const std::string& LargeBlanks() {
  static const std::string text = BlankSeparated(Large().text);
  return text;
}

// The same layout with every 32nd value beyond 255 (300, 1000 or -7, in turn) and a surplus
// of such values after the last cell, which are never counted.
LargeSample MakeLargeSampleBeyond() {
  // The same sizes as in MakeLargeSample, with the same tie between these constants, the sizes
  // line and the header bytes below.
  constexpr int kX = 256, kY = 256, kZ = 24;
  LargeSample sample{"256,256,24\n", Bytes({1, 0, 1, 0, 0, kZ})};
  // Two values above 255 and one below 0, so that both ends of the clamp are met.
  const char* const beyond[] = {"300", "1000", "-7"};
  for (int i = 0; i < kX * kY * kZ; ++i) {
    // One cell in each block of 32, the first at i = 5, makes 1572864 / 32 = 49152 clamped cells.
    // That number stands in the note expected of a run with -j 4, so the count has to come out the
    // same however the text is split among threads.
    const bool clamped = i % 32 == 5;
    // i / 32 numbers the blocks, so the three fields take turns: 300 at i = 5, 1000 at i = 37, -7
    // at i = 69, then 300 again. For the other cells the pointer is set but not used.
    const char* const field = beyond[(i / 32) % 3];
    // The other cells run from 0 to 199 and are never clamped, which keeps the count at exactly
    // the cells chosen above.
    sample.text.append(clamped ? field : std::to_string(i % 200));
    sample.text.push_back(i % kX == kX - 1 ? '\n' : ',');
    // A minus sign marks the one field that is raised to 0; the other two come down to 255. The
    // cells not clamped hold their own value.
    sample.df3.push_back(static_cast<char>(clamped ? (field[0] == '-' ? 0 : 255) : i % 200));
  }
  // 5000 more fields after the last declared cell, each beyond 255. A reader that counted them too
  // would report 54152 clamped cells in place of 49152.
  sample.text += Repeated("999,", 5000);
  return sample;
}
// Shared by the text and the df3 of the row, so both are made in one pass on first use, as with
// Large.
const LargeSample& LargeBeyond() {
  static const LargeSample sample = MakeLargeSampleBeyond();
  return sample;
}
const std::string& LargeBeyondText() { return LargeBeyond().text; }
const std::string& LargeBeyondDf3() { return LargeBeyond().df3; }

// The large sample's df3 at 16 bits: the same header, each cell after a zero byte.
const std::string& LargeAtSixteenBits() {
  // The lambda runs once, when the static is initialised. Its result has the 6 header bytes and
  // then 2 bytes for each of the 1572864 cells, most significant first, so a cell of 200 is 00 C8.
  static const std::string file = [] {
    std::string made = LargeDf3().substr(0, 6);
    // Starts at 6 to pass over the header, which was copied as it is. The list form of append
    // keeps the zero byte, which a C string would take for its end.
    for (std::size_t i = 6; i < LargeDf3().size(); ++i) made.append({'\0', LargeDf3()[i]});
    return made;
  }();
  return file;
}

// Converts t.txt with --range RANGE while its second read opens the file 2 s late, once the
// first has opened it and new.txt has taken its name. (LeakSanitizer, in a sanitizer build,
// cannot work under strace.)
std::string ReplacedBetweenReads(const std::string& range) {
  // strace counts the calls of each thread apart: both reads of auto are made by the thread
  // that converts, while auto-all measures on threads of its own.
  return "( ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
         "strace -f -o trace.log -P t.txt -e trace=openat "
         "-e inject=openat:delay_enter=2000000:when=" + std::string(range == "auto" ? "2" : "1") +
         " $CLI convert --range " +
         range +
         " t.txt 2>&1 | grep -v '^strace: ' >&2; exit ${PIPESTATUS[0]} ) & "
         "for i in $(seq 400); do grep -q 't.txt.*= [0-9]' trace.log 2>/dev/null && break; "
         "sleep 0.05; done; mv new.txt t.txt; wait $!; s=$?; rm trace.log; exit $s";
}

// A usage error's three lines: the message, the short usage and the pointer to --help.
std::vector<std::string> Usage(const std::string& message,
                               const std::string& command = "voxloom-cli convert",
                               const std::string& operands = "INPUT...") {
  // All three lines are compared, so a usage error has to name the subcommand whose help it points
  // to. The defaults are those of convert; other rows pass their own, such as "voxloom-cli
  // preview" with "INPUT". For the bare program the middle line ends in SUBCOMMAND and operands is
  // ignored.
  return {"voxloom-cli: " + message,
          "Usage: " + command + (command == "voxloom-cli" ? " [OPTIONS] SUBCOMMAND"
                                                          : " [OPTIONS] " + operands),
          "Try '" + command + " --help' for more information."};
}

// The lines of two runs, one after the other.
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
  // first is taken by value, so it can be extended and given back. The order matters, as the lines
  // are compared in sequence: what the command before the semicolon says comes first.
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The closing line of a convert run of several inputs.
std::string Batch(int inputs, int converted, int failed, int skipped) {
  // A run of one input ends without this line, and -q drops it. A run stopped before it reads
  // anything, as for an output folder that does not exist, has none either. The three counts add
  // up to inputs in each row, since an input ends as converted, failed or skipped.
  return "voxloom-cli: " + std::to_string(inputs) + " inputs: " + std::to_string(converted) +
         " converted, " + std::to_string(failed) + " failed, " + std::to_string(skipped) +
         " skipped";
}

// Frames as the shell gives them, in text order: step10 comes before step2.
const Files kSteps = {{"step0.txt", kSmall}, {"step1.txt", kSmall}, {"step2.txt", kSmall},
                      {"step10.txt", kCloud}};
// The inputs stay as they were, so a row names only its outputs and gets kSteps added here. insert
// keeps an entry that is already there, so a name in outputs would win over the same name in
// kSteps.
Files StepsAnd(Files outputs) {
  outputs.insert(kSteps.begin(), kSteps.end());
  return outputs;
}
// first and second are neighbours on the command line whose numbers fall: 10 before 2 in the
// shell's text order, 10 before 1 in the locale's. The line is expected only where a pattern
// numbers the outputs, since the order of the inputs then decides the frame numbers; -q silences
// it, and --natural-sort leaves nothing to warn of.
std::string OrderWarning(const std::string& first, const std::string& second) {
  return "voxloom-cli: warning: '" + first + "' comes before '" + second +
         "', so the sequence does not follow the numbers in the names (the shell sorts names as "
         "text); --natural-sort orders the inputs by their numbers";
}

// A volume of one cell of value v, as text and as df3.
std::string OneCell(int v) { return "1,1,1\n" + std::to_string(v) + "\n"; }
// v goes into one byte, so it has to lie in 0..255. The result is 7 bytes long, and its last one
// tells which input ended up under which numbered output.
std::string OneCellDf3(int v) { return Bytes({0, 1, 0, 1, 0, 1, v}); }

// df3 files of the example's 4 x 3 x 2 cells with every length POV-Ray weighs.
const std::string kShortDf3 = kCloudDf3.substr(0, kCloudDf3.size() - 1);
// 31 bytes match none of the lengths 30, 54 and 102 that 24 cells can have, so the depth cannot be
// told and the file is refused. kShortDf3, with 29, is refused the same way from the other side.
const std::string kLongDf3 = kCloudDf3 + Bytes({0});
// Sizes that promise 24 cells and not one of them. A length of 6 would be right only if a size
// were 0, as in kNoCellsDf3.
const std::string kHeaderOnlyDf3 = kCloudDf3.substr(0, 6);
// A size of 0 makes the 6-byte header the whole file. inspect is expected to accept it, with a
// line of its own, while convert, check and preview refuse it for want of cells.
const std::string kNoCellsDf3 = Bytes({0, 0, 0, 5, 0, 5});
// The example's sizes at 16 bits: 65535 and 1, then zeros.
const std::string kSixteenDf3 = Bytes({0, 4, 0, 3, 0, 2, 0xff, 0xff, 0, 1}) + std::string(44, '\0');
// And at 32 bits: 2^31 and 1, then zeros.
const std::string kThirtyTwoDf3 =
    Bytes({0, 4, 0, 3, 0, 2, 0x80, 0, 0, 0, 0, 0, 0, 1}) + std::string(88, '\0');
// The three lengths are 6 + 24 * 1, 6 + 24 * 2 and 6 + 24 * 4. inspect, preview and scene all have
// to give this same reason for kLongDf3.
const std::string kLongReason =
    "voxloom-cli: cloud.df3: 6 + 24 cells need 30, 54 or 102 bytes; the file has 31";
// The warning of a scene whose data touches a face of its df3 file.
std::string FaceWarning(const std::string& df3) {
  // Expected of scene where a cell other than 0 lies on an outer face, as in the example, which
  // has only two layers in z. The name is the one given on the command line, and the run still
  // succeeds. Rows whose cells are all zero, or have a border of zeros, expect no such line.
  return "voxloom-cli: " + df3 +
         ": warning: data touches a face, which POV-Ray's interpolation wraps onto the opposite "
         "face as a bright line; convert --pad 1 adds a border that stops it (then scene --pad 1)";
}
#if VOXLOOM_VDB_BUILT
// An OpenVDB file of these grids, as OpenVDB writes it.
std::string VdbFile(const std::vector<VdbFixtureGrid>& grids) {
  // The fixture is written to a path, so the bytes go through a file in a temporary folder and
  // back into memory. In a build with OpenVDB this runs three times before main, for kSmokeVdb,
  // kFireVdb and kFire2Vdb, in each test process, whichever case it is for.
  const TemporaryFolder folder;
  WriteVdbFixture(folder.Path() / "grids.vdb", grids);
  return ReadText(folder.Path() / "grids.vdb");
}
#else
// Without OpenVDB no file can be written, and the cases that need one are skipped.
struct VdbFixtureGrid {
  // Mirrors the part of the real fixture type that SmokeDensity and OneVoxel fill in, so that both
  // compile in either build. A member they use has to exist here too; kind does not, which is why
  // FireVdb sets it under #if.
  struct Voxel {
    std::array<int, 3> index{};
    // Three numbers, so that a vector fits; the scalar grids here put their value first and leave
    // the others 0.
    std::array<double, 3> value{};
  };
  std::string name;
  std::vector<Voxel> voxels;
  // The edge of a voxel in world units; OneVoxel leaves it at 1.
  double voxelSize = 1;
  // The world position of index 0,0,0, the centre of that voxel and not its corner.
  std::array<double, 3> origin{};
};
// kCases names the constants made with this function in either build, so they have to exist even
// where nothing can be written. The rows that read a real file carry Needs::kVdb and are left out
// by CasesOfThisBuild; those that give kFireVdb only to meet a usage error run in both builds.
std::string VdbFile(const std::vector<VdbFixtureGrid>&) { return {}; }
#endif
// A density of 2 x 3 x 4 voxels, 1 at index 0,0,0 and 0.5 at 1,2,3, voxels of 0.5 from 10,20,30.
VdbFixtureGrid SmokeDensity() {
  // Two voxels at opposite corners fix the active box at 2 x 3 x 4, three different sizes, so a
  // swap of axes shows in the df3's header. The 22 cells between them are background and become 0.
  VdbFixtureGrid grid;
  grid.name = "density";
  grid.voxels = {{{0, 0, 0}, {1, 0, 0}}, {{1, 2, 3}, {0.5, 0, 0}}};
  // With the origin below, index i lies at origin + 0.5 * i along each axis, so the far voxel
  // 1,2,3 is centred at 10.5, 21, 31.5. A box half a voxel wider on each side runs from 9.75 to
  // 10.75 in x, 19.75 to 21.25 in y and 29.75 to 31.75 in z, the DataMin and DataMax the scene
  // rows expect.
  grid.voxelSize = 0.5;
  grid.origin = {10, 20, 30};
  return grid;
}
const std::string kSmokeVdb = VdbFile({SmokeDensity()});
// The grid's df3 through --range 0:1: 255 at its first cell, 0.5 as 128 at its last.
const std::string kSmokeDf3 = Bytes({0, 2, 0, 3, 0, 4, 255}) + std::string(22, '\0') + Bytes({128});
// With --z-up the grid's y and z change places, so 2 x 3 x 4 voxels become 2 x 4 x 3 cells. Index
// 0,0,0 stays the first cell and 1,2,3, the far corner either way, stays the last, so only the
// sizes differ from kSmokeDf3. The 0.5 becomes floor(127.5 + 0.5) = 128.
const std::string kSmokeZUpDf3 =
    Bytes({0, 2, 0, 4, 0, 3, 255}) + std::string(22, '\0') + Bytes({128});
// A fire of one voxel in three grids, velocity a vector; the frames of a simulation.
VdbFixtureGrid OneVoxel(const std::string& name, double value) {
  // A single active voxel makes a volume of 1 x 1 x 1 cells whatever its index, so OneCellDf3
  // describes the result. The index lies away from the origin and is negative in x, so a reader
  // that took its cells from 0,0,0 instead of from the active box would not find the value.
  VdbFixtureGrid grid;
  grid.name = name;
  grid.voxels = {{{-3, 5, 7}, {value, 0, 0}}};
  return grid;
}
std::string FireVdb(double density, double flame) {
  // Starts as a scalar grid and is made a vector one below, where the build can write it.
  VdbFixtureGrid velocity = OneVoxel("velocity", 3);
#if VOXLOOM_VDB_BUILT
  // The plain struct of a build without OpenVDB has no member kind, so this line cannot compile
  // there; the value goes with it, as it belongs to the vector.
  velocity.kind = VdbFixtureGrid::Kind::kVec3s;
  // The length of (3, 0, 4) is 5, which through 0:10 is 127.5 and rounds to 128. No single
  // component gives that cell: 3 would make 77, 0 would make 0 and 4 would make 102, so the row
  // can tell length from x, y and z.
  velocity.voxels[0].value = {3, 0, 4};
#endif
  // The message about a grid the file does not hold lists these three names in this order. The row
  // that asks for a grid no file of the set has expects "density", "flame" and "velocity" there.
  return VdbFile({OneVoxel("density", density), OneVoxel("flame", flame), velocity});
}
// Through 0:1 the density of 1 gives 255 and the flame of 0.5 gives 128, two different cells, so
// grids written to each other's file would show.
const std::string kFireVdb = FireVdb(1, 0.5);
// The second frame of the sequence. A range is found for each grid over both frames, 1:4 for the
// density and 0.5:2 for the flame, so each grid's first frame becomes 0 and its second 255. One
// range over both grids, 0.5:4, would make the first density 36 instead.
const std::string kFire2Vdb = FireVdb(4, 2);
// A df3 of the grid's shape, and of its shape with z up.
const std::string kSmokeShapeDf3 = Bytes({0, 2, 0, 3, 0, 4}) + std::string(24, '\0');
// The sizes of the grid read with --z-up, 2 x 4 x 3. For placing the box the sizes are what
// counts, so the cells can all be 0, which also keeps the face warning out of the expected lines.
const std::string kSmokeZUpShapeDf3 = Bytes({0, 2, 0, 4, 0, 3}) + std::string(24, '\0');

// Frames of 2 x 1 x 1 cells for scenes of a sequence.
const std::string kFrameDf3 = Bytes({0, 2, 0, 1, 0, 1, 0, 255});
// One cell where kFrameDf3 has two. The frames of a scene share one box, so a sequence that mixes
// the two is refused, naming this file and both shapes.
const std::string kOtherFrameDf3 = Bytes({0, 1, 0, 1, 0, 1, 9});
// Takes the place of the figures, as there is no minimum, mean or histogram of no cells. The
// inspection still counts as a success.
const std::string kNoCellsLine =
    "flat.df3: df3, 0 x 5 x 5, no cells (POV-Ray accepts it and renders nothing)\n";
// Rows keep only these first 8 bytes, with head -c 8, and delete the picture, so the way the
// pixels are compressed after them does not matter to any case here.
const std::string kPngSignature = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
// One row of 65535 zeros, the widest a df3 file holds.
const std::string kWidestRow = "65535,1,1\n" + Repeated("0,", 65535);

// Shared by df3 and voxel text, which must give the same figures for the same cells. Ten bins
// divide 0..255 at steps of 25.6, so the second starts at 26 and the third at 52. The fullest bin,
// 12 cells, gets 40 signs and the others their share, rounded: 4 cells give 13, 6 give 20 and 2
// give 7. A bin without cells ends right after its 0, with no blank behind it.
const std::string kCloudFigures =
    "  minimum 0, maximum 255, mean 58.75\n"
    "  zero cells: 8 of 24 (33.3%)\n"
    "    0 ..  25  12 ########################################\n"
    "   26 ..  51   4 #############\n"
    "   52 ..  76   0\n"
    "   77 .. 102   6 ####################\n"
    "  103 .. 127   0\n"
    "  128 .. 153   0\n"
    "  154 .. 179   0\n"
    "  180 .. 204   0\n"
    "  205 .. 230   0\n"
    "  231 .. 255   2 #######\n";

// Compared as text, so the alphabetical order of the keys, the absence of blanks and the way
// numbers are written all count. The histogram lists the empty bins too. zeroShare is 8 / 24, a
// fraction here where the plain report shows 33.3%.
const std::string kCloudJson =
    "{\"bits\":8,\"cells\":24,\"file\":\"cloud.df3\",\"format\":\"df3\","
    "\"histogram\":[{\"cells\":12,\"first\":0,\"last\":25},"
    "{\"cells\":4,\"first\":26,\"last\":51},{\"cells\":0,\"first\":52,\"last\":76},"
    "{\"cells\":6,\"first\":77,\"last\":102},{\"cells\":0,\"first\":103,\"last\":127},"
    "{\"cells\":0,\"first\":128,\"last\":153},{\"cells\":0,\"first\":154,\"last\":179},"
    "{\"cells\":0,\"first\":180,\"last\":204},{\"cells\":0,\"first\":205,\"last\":230},"
    "{\"cells\":2,\"first\":231,\"last\":255}],\"maximum\":255,\"mean\":58.75,"
    "\"minimum\":0,\"sizes\":[4,3,2],\"zeroCells\":8,\"zeroShare\":0.3333333333333333}\n";

// kCloudJson for the same file under another name, as the JSON writes the name.
std::string CloudJsonNamed(const std::string& jsonName) {
  std::string json = kCloudJson;
  const std::string name = "\"file\":\"cloud.df3\"";
  // find has to succeed: if the key were spelled or spaced differently in kCloudJson, replace
  // would be given npos and throw std::out_of_range while the table is being built.
  return json.replace(json.find(name), name.size(), "\"file\":\"" + jsonName + "\"");
}
// A name that is not UTF-8, and a voxel text whose name holds terminal controls.
const std::string kNotUtf8Name = "bad\xff.df3";
// Holds the escape and bell characters, which a terminal would act on. The message expected for it
// shows them quoted as bash would write them, $'\033' and $'\a', so none is passed on raw. A file
// can bear the name, as only a slash and a zero byte are barred.
const std::string kControlsName = "\x1b[2J\x1b]2;t\a.txt";


// Samples of a raw file or array, each of the type's size in the byte order given.
template <class Sample>
std::string SampleBytes(std::initializer_list<Sample> samples, bool bigEndian = false) {
  std::string bytes;
  for (const Sample sample : samples) {
    char raw[sizeof(Sample)];
    // Copies the bytes as the machine holds them, which is well defined for float and double as
    // for whole numbers.
    std::memcpy(raw, &sample, sizeof(Sample));
    // True in the two cases where the order wanted is not the machine's. On a little-endian
    // machine 300 as a 16-bit sample lies in memory as 2C 01: with bigEndian false it stays so,
    // with true it is turned into 01 2C. On a big-endian machine the right side is false and the
    // choice is the other way round. A sample of one byte is the same either way.
    if (bigEndian == (std::endian::native == std::endian::little)) {
      std::reverse(raw, raw + sizeof(Sample));
    }
    // The length is passed because a sample may hold zero bytes, at which a C string would end.
    bytes.append(raw, sizeof(Sample));
  }
  return bytes;
}
// Six samples of 3 x 2 x 1 cells and the df3 files they make.
const std::string kRawU8 = SampleBytes<std::uint8_t>({0, 1, 2, 128, 255, 7});
// Each sample fits a byte, so the file is the header for 3 x 2 x 1 cells and then the samples of
// kRawU8 unchanged, in the same order: raw files run x fastest as df3 files do.
const std::string kRawU8Df3 = Bytes({0, 3, 0, 2, 0, 1, 0, 1, 2, 128, 255, 7});
// 300 and 65535 lie above what 8 bits hold, so the same file serves two rows: one where the depth
// follows from the type and keeps them, and one where --depth 8 clamps them.
const std::string kRawU16 = SampleBytes<std::uint16_t>({0, 1, 2, 300, 65535, 7});
// The raw file is little-endian and a df3 big-endian, so 300 is read as 2C 01 and written as 01
// 2C.
const std::string kRawU16Df3 =
    Bytes({0, 3, 0, 2, 0, 1, 0, 0, 0, 1, 0, 2, 1, 0x2c, 0xff, 0xff, 0, 7});
// 300 and 65535 both end at 255; these are the 2 cells of the expected note. The other four are as
// at 16 bits.
const std::string kRawU16At8Df3 = Bytes({0, 3, 0, 2, 0, 1, 0, 1, 2, 255, 255, 7});
// -5 and -32768 cannot be held in an unsigned cell and become 0, two clamped cells. 32767 stays 7F
// FF, since whole numbers keep their value and are not stretched to the top.
const std::string kRawI16Be = SampleBytes<std::int16_t>({-5, 1, 2, 300, 32767, -32768}, true);
const std::string kRawI16Df3 =
    Bytes({0, 3, 0, 2, 0, 1, 0, 0, 0, 1, 0, 2, 1, 0x2c, 0x7f, 0xff, 0, 0});
// 65536 is the first value that 16 bits cannot hold and 4294967295 the last that 32 can; both have
// to come through unchanged.
const std::string kRawU32 = SampleBytes<std::uint32_t>({0, 1, 65536, 300, 4294967295u, 7});
// Only the -1 lies outside 0..4294967295, so one cell is clamped, to 0. 2147483647 is the largest
// value of the type and is kept.
const std::string kRawI32Be = SampleBytes<std::int32_t>({-1, 1, 65536, 300, 2147483647, 7}, true);
// The header is fixed at 3 x 2 x 1, so exactly six cells have to be given; the cells would not
// match the sizes otherwise.
std::string Df3At32(std::initializer_list<std::uint32_t> cells) {
  std::string file = Bytes({0, 3, 0, 2, 0, 1});
  // Each cell goes out most significant byte first whatever the machine: 300 becomes 00 00 01 2C.
  for (const std::uint32_t cell : cells) file += SampleBytes<std::uint32_t>({cell}, true);
  return file;
}
const std::string kRawF32 = SampleBytes<float>({-1.5f, 0, 0.25f, 1.5f, 0.5f, 3});
// The same six numbers in the other width and byte order, so a reader that mistook either would
// make another df3.
const std::string kRawF64Be = SampleBytes<double>({-1.5, 0, 0.25, 1.5, 0.5, 3}, true);
// Those reals through their own range -1.5:3 at 8 bits.
const std::string kRawRealDf3 = Bytes({0, 3, 0, 2, 0, 1, 0, 85, 99, 170, 113, 255});


// A .npy file of the given format version, dtype, memory order and shape, as numpy writes it:
// magic, version, the header's length (2 bytes in version 1, else 4, little-endian), then the
// dictionary padded with blanks to a multiple of 64 bytes and ended by a newline, then data.
std::string Npy(const std::string& descr, bool fortran, const std::vector<int>& shape,
                const std::string& data, int version = 1) {
  std::string shapeText = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // Sizes are parted by a comma and a blank, as Python prints a tuple: {2, 3, 4} becomes 2, 3, 4
    // between the brackets.
    shapeText += (i > 0 ? ", " : "") + std::to_string(shape[i]);
  }
  // A tuple of one number needs its trailing comma, (2,), since (2) is a plain number to Python.
  shapeText += shape.size() == 1 ? ",)" : ")";
  // descr goes in as it stands, so rows can name types the reader has to refuse, such as <c8 and
  // |O. The comma and blank before the closing brace are numpy's own spelling, which a strict
  // reader of the dictionary must accept.
  std::string dict = "{'descr': '" + descr + "', 'fortran_order': " +
                     (fortran ? "True" : "False") + ", 'shape': " + shapeText + ", }";
  // Versions 2 and 3 differ from version 1 in this width, which moves the start of the dictionary
  // from byte 10 to byte 12.
  const std::size_t lengthBytes = version == 1 ? 2 : 4;
  // Magic and version take 8 bytes, the length field 2 or 4 and the closing newline 1. For |u1 in
  // C order with the shape (2, 3, 4) the dictionary is 62 characters, so in version 1 this is 8 +
  // 2 + 62 + 1 = 73.
  const std::size_t unpadded = 8 + lengthBytes + dict.size() + 1;
  // The outer % 64 turns a full 64 into 0 for a header that already ends on a multiple. From 73
  // the padding is 55 blanks, which puts the data at byte 128 and makes the header text 62 + 55 +
  // 1 = 118 bytes, the two numbers quoted in the messages for the damaged files. The newline goes
  // last, after the blanks.
  dict.append((64 - unpadded % 64) % 64, ' ').push_back('\n');
  // The \x93 escape ends at N because that is no hexadecimal digit; a letter from A to F there
  // would be drawn into it. The byte after version is the minor number, 0 in each file made here.
  std::string file = "\x93NUMPY" + Bytes({version, 0});
  for (std::size_t i = 0; i < lengthBytes; ++i) {
    // Low byte first, so 118 goes out as 76 00 in version 1. dict.size() is taken after the
    // padding, as the length counts the blanks and the newline too.
    file.push_back(static_cast<char>((dict.size() >> (8 * i)) & 0xff));
  }
  // data is not checked against the shape, which is how a file can claim 65535 x 65535 x 65535
  // cells and hold 24 bytes.
  return file + dict + data;
}
// A 4 x 3 x 2 volume of cells 0 to 23, x fastest, held in arrays of either memory order and
// either order of indices: the value at (x, y, z) is 12z + 4y + x.
std::string AsymmetricArray(bool indicesXyz, bool fortran) {
  std::string data;
  // The memory order visits the indices of a[i][j][k] with k fastest (C) or i fastest (Fortran).
  const int extents[3] = {indicesXyz ? 4 : 2, 3, indicesXyz ? 2 : 4};
  // a runs over the index that changes slowest in memory: the first in C order, the last in
  // Fortran order. The bounds follow the same choice, so the three loops write 24 bytes in each of
  // the four combinations.
  for (int a = 0; a < extents[fortran ? 2 : 0]; ++a) {
    // The middle index is y for both orders of indices and stays in the middle in both memory
    // orders, so it needs no mapping.
    for (int b = 0; b < 3; ++b) {
      for (int c = 0; c < extents[fortran ? 0 : 2]; ++c) {
        // Goes back from the loop variables to the indices of a[i][j][k]: in C order the inner
        // loop is k, in Fortran order it is i.
        const int i = fortran ? c : a, k = fortran ? a : c;
        // Then from indices to coordinates. For the second byte written c is 1: with a[z][y][x]
        // that means x = 1 in C order, the value 1, and z = 1 in Fortran order, the value 12. With
        // a[x][y][z] it is the other way round.
        const int x = indicesXyz ? i : k, z = indicesXyz ? k : i;
        // No two cells share a value, so a cell put in a wrong place cannot go unseen. The largest
        // is 12 + 8 + 3 = 23.
        data.push_back(static_cast<char>(12 * z + 4 * b + x));
      }
    }
  }
  return data;
}
// A df3 runs x fastest, then y, then z, so 12z + 4y + x is also the cell's position and the body
// is simply 0 to 23. Each of the four arrays below has to give this file, the last two with --axes
// xyz. The sizes 4, 3 and 2 all differ, so a swap of axes shows in the header as well.
std::string AsymmetricDf3() {
  std::string file = Bytes({0, 4, 0, 3, 0, 2});
  for (int i = 0; i < 24; ++i) file.push_back(static_cast<char>(i));
  return file;
}
// C order, indices z, y, x and format version 1. It is 128 + 24 = 152 bytes long, and kDamagedNpys
// cuts and edits it: one byte less gives the 151 in the message for short.npy.
const std::string kNpyC = Npy("|u1", false, {2, 3, 4}, AsymmetricArray(false, false));
// Fortran order in format version 2, whose length field takes 4 bytes, so the data starts at
// another point of the dictionary's padding.
const std::string kNpyF = Npy("|u1", true, {2, 3, 4}, AsymmetricArray(false, true), 2);
// Here the first index is x, which the file itself cannot say. Without --axes xyz the shape (4, 3,
// 2) is taken as z, y, x, and inspect is expected to report 2 x 3 x 4 cells.
const std::string kNpyXyz = Npy("|u1", false, {4, 3, 2}, AsymmetricArray(true, false), 3);
// The type is spelled <u1 and not |u1: a byte order has no meaning for a single byte, and the
// reader has to accept it all the same.
const std::string kNpyXyzF = Npy("<u1", true, {4, 3, 2}, AsymmetricArray(true, true));
// Image stacks: slices of 3 x 2 pixels (rows from the top, as an image viewer shows them), an L
// in the first (a bar on the left, a foot below) and a mark at the top right of the second.
TestPicture StackSlice(std::vector<double> rows, double scale = 1, int channels = 1) {
  // Scales the copy, so that one picture serves at 8 and at 16 bits. The products have to fit the
  // sample type: the largest made for 16 bits is 50 * 1000 = 50000, below 65535.
  for (double& sample : rows) sample *= scale;
  // Width 3 and height 2 are fixed here, so rows has to hold 6 samples for each channel, the top
  // row first.
  return {3, 2, channels, std::move(rows)};
}
// The top row is 10 0 0 and the bottom one 20 30 40. Unlike a symmetric picture, it changes when
// mirrored either way, so rows or columns taken in the wrong direction show in the df3.
const TestPicture kSliceL = StackSlice({10, 0, 0, 20, 30, 40});
// The 50 at the top right becomes the last cell of its slice once the rows run upwards, as the end
// of kStackDf3 shows.
const TestPicture kSliceMark = StackSlice({0, 0, 50, 0, 0, 0});
// An 8-bit grey PNG, so the depth chosen without --depth is 8 bits, one byte a cell in the df3.
const std::string kSliceLPng = PngBytes(kSliceL, 8);
const std::string kSliceMarkPng = PngBytes(kSliceMark, 8);
// A thousand times as large as the 8-bit twin, so most cells would not fit a byte; the folder of
// these two is expected to give 16-bit cells without being asked. Put after an 8-bit slice, such
// an image is refused, as one stack has one depth.
const std::string kSliceL16Png = PngBytes(StackSlice({10, 0, 0, 20, 30, 40}, 1000), 16);
const std::string kSliceMark16Png = PngBytes(StackSlice({0, 0, 50, 0, 0, 0}, 1000), 16);
// 2 x 2 pixels beside the 3 x 2 of the others, so as a second slice it has to be refused. Placed
// in scan/old it also shows that a folder's subfolders are not searched, for the stack would fail
// if it were taken in.
const std::string kNarrowSlicePng = PngBytes(TestPicture{2, 2, 1, {1, 2, 3, 4}}, 8);
// The mark's image cut short: its header whole, the end of its image data and chunks gone.
const std::string kTruncatedSlicePng = kSliceMarkPng.substr(0, kSliceMarkPng.size() - 20);
// The 16-bit L's header claiming 60000 x 60000 pixels (its CRC as it was, which stb does not
// check), with its short image data.
std::string HugeDimensionsPng() {
  // A copy of a good file in which only the two sizes change, so the claim in its header is the
  // sole reason to refuse it.
  std::string png = kSliceL16Png;
  // 60000 is 0xEA60, written in 4 bytes with the most significant first, as PNG stores its
  // numbers.
  const std::string size = Bytes({0, 0, 0xea, 0x60});
  // Width and height start at 16 and 20, after the 8-byte signature and the length and name of the
  // first chunk, 4 bytes each. replace swaps 4 bytes for 4, so nothing behind them moves. 60000 *
  // 60000 is 3.6e9 pixels, against the limit of 2^30, about 1.07e9, in the expected message.
  png.replace(16, 4, size);
  png.replace(20, 4, size);
  return png;
}
const std::string kHugeDimensionsPng = HugeDimensionsPng();
// The stack's df3: each slice's rows turned y up, the foot of the L first.
const std::string kStackDf3 = Bytes({0, 3, 0, 2, 0, 2, 20, 30, 40, 10, 0, 0, 0, 0, 0, 0, 0, 50});
// Expected of --stack b.png a.png: the order on the command line decides z, so the two slices
// change places, while the rows within each still run y up.
const std::string kStackReversedDf3 =
    Bytes({0, 3, 0, 2, 0, 2, 0, 0, 0, 0, 0, 50, 20, 30, 40, 10, 0, 0});
// The same at 16 bits, each sample a thousand times as large.
const std::string kStack16Df3 =
    Bytes({0, 3, 0, 2, 0, 2, 0x4e, 0x20, 0x75, 0x30, 0x9c, 0x40, 0x27, 0x10, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xc3, 0x50});
// One pixel of red 40, green 100, blue 200: its luma is 94.46.
const std::string kColourPng = PngBytes(TestPicture{1, 1, 3, {40, 100, 200}}, 8);
// Each picture becomes a page of one file, and each page has to be read as a slice. Apart from the
// sample type the layout keeps the defaults of TiffLayout.
std::string TiffOf(std::vector<TestPicture> pages, SampleType type) {
  TiffLayout layout;
  layout.type = type;
  return TiffBytes(pages, layout);
}
// The same two pictures as in the 16-bit PNG files, in one file, so a folder of the one kind and a
// single file of the other both have to give kStack16Df3.
const std::string kStackTiff =
    TiffOf({StackSlice({10, 0, 0, 20, 30, 40}, 1000), StackSlice({0, 0, 50, 0, 0, 0}, 1000)},
           SampleType::kU16);
// Real samples from -1 to 1, which make the L's cells 0 to 255 through their own range.
const std::string kRealTiff = TiffOf({StackSlice({0, -1, -1, 0.5, 0.75, 1})}, SampleType::kF32);
// Through -1:1, a width of 2, the sample 0.5 gives floor(191.25 + 0.5) = 191, 0.75 gives 223, 1
// gives 255, 0 gives 128 and -1 gives 0. The picture's bottom row comes first, as y runs upwards.
const std::string kRealTiffDf3 = Bytes({0, 3, 0, 2, 0, 1, 191, 223, 255, 128, 0, 0});

// .npy files damaged in every way the reader refuses, one each.
const Files kDamagedNpys = {
    {"magic.npy", "\x93NUMPX" + kNpyC.substr(6)},
    {"version.npy", "\x93NUMPY" + Bytes({4, 0}) + kNpyC.substr(8)},
    {"header.npy", kNpyC.substr(0, 40)},
    {"dict.npy", Npy("|u1", false, {2, 3, 4}, AsymmetricArray(false, false)).replace(10, 1, "[")},
    {"key.npy", "\x93NUMPY" + Bytes({1, 0, 62, 0}) +
                    "{'descr': '|u1', 'fortran_order': False, 'shape': (2,), 'x': 1}\n"},
    {"dtype.npy", Npy("<c8", false, {1, 1, 1}, std::string(8, '\0'))},
    {"object.npy", Npy("|O", false, {1, 1, 1}, std::string(8, '\0'))},
    {"fields.npy", "\x93NUMPY" + Bytes({1, 0, 70, 0}) +
                       "{'descr': [('a', '<u2')], 'fortran_order': False, 'shape': (1, 1, 1)} \n"},
    {"shape.npy", Npy("|u1", false, {1, 1, 1, 2}, std::string(2, '\0'))},
    {"empty.npy", Npy("|u1", false, {0, 3, 4}, "")},
    {"short.npy", kNpyC.substr(0, kNpyC.size() - 1)}};

// clang-format off
const CliCase kCases[] = {
    // Where the output goes.
    {"BesideTheInputReplacingAnOldFile", {{"cloud.txt", kCloud}, {"cloud.df3", kOld}},
     "$CLI convert cloud.txt", 0, {}, {{"cloud.txt", kCloud}, {"cloud.df3", kCloudDf3}}},
    {"BesideTheInputOnlyTheLastExtensionGoes",
     {{"t/step.1.txt", kCloud}, {"noext", kSmall}},
     "$CLI convert t/step.1.txt noext", 0, {Batch(2, 2, 0, 0)},
     {{"t/step.1.txt", kCloud}, {"t/step.1.df3", kCloudDf3}, {"noext", kSmall},
      {"noext.df3", kSmallDf3}}},
    {"OutputFile", {{"cloud.txt", kCloud}}, "$CLI convert cloud.txt -o out.data", 0, {},
     {{"cloud.txt", kCloud}, {"out.data", kCloudDf3}}},
    {"OutputFolderWithSlash", {{"a/cloud.txt", kCloud}, {"small.txt", kSmall}},
     "mkdir out && $CLI convert a/cloud.txt small.txt -o out/", 0, {Batch(2, 2, 0, 0)},
     {{"a/cloud.txt", kCloud}, {"small.txt", kSmall}, {"out/cloud.df3", kCloudDf3},
      {"out/small.df3", kSmallDf3}}},
    {"OutputExistingFolderWithoutSlash", {{"cloud.txt", kCloud}},
     "mkdir out && $CLI convert cloud.txt -o out", 0, {},
     {{"cloud.txt", kCloud}, {"out/cloud.df3", kCloudDf3}}},
    {"NumberedSequenceInInputOrder",
     {{"t9.txt", kSmall}, {"t10.txt", kCloud}, {"t11.txt", kSmall}},
     "$CLI convert -j 2 t9.txt t10.txt t11.txt -o 'frame%04d.df3'", 0, {Batch(3, 3, 0, 0)},
     {{"t9.txt", kSmall}, {"t10.txt", kCloud}, {"t11.txt", kSmall},
      {"frame0000.df3", kSmallDf3}, {"frame0001.df3", kCloudDf3}, {"frame0002.df3", kSmallDf3}}},
    // Voxel text and raw bytes out: by -o's extension or --to, the names convert gives ending
    // as the kind; --to wins over the name.
    {"TextAndRawOutputsNamedByTheirKind", {{"cloud.txt", kCloud}, {"small.txt", kSmall}},
     "mkdir out && $CLI convert -q --to text cloud.txt small.txt -o out/ && "
     "$CLI convert -q --to raw cloud.txt small.txt -o 'r%d.raw' && $CLI convert --to raw small.txt && "
     "$CLI convert cloud.txt -o c.raw && $CLI convert --to df3 cloud.txt -o d.txt && "
     "$CLI convert --to text small.txt -o -",
     0, {},
     {{"cloud.txt", kCloud}, {"small.txt", kSmall}, {"out/cloud.txt", kCloud},
      {"out/small.txt", kSmall}, {"r0.raw", kCloudDf3.substr(6)}, {"r1.raw", Bytes({0, 255})},
      {"small.raw", Bytes({0, 255})}, {"c.raw", kCloudDf3.substr(6)}, {"d.txt", kCloudDf3}},
     kSmall},
    // What convert would write in a df3, clamped, in the customary layout.
    {"TextOutputOfClampedValues", {{"b.txt", kBeyond}}, "$CLI convert b.txt -o clamped.txt", 0,
     {"voxloom-cli: b.txt: 2 cells clamped into 0..255; --range keeps their values, --depth 16 "
      "or 32 those above 255"},
     {{"b.txt", kBeyond}, {"clamped.txt", "3,1,1\n0,255,255\n"}}},
    {"TextOutputOfSixteenBitCells", {{"sim.txt", kSim}},
     "$CLI convert --depth 16 --range auto sim.txt -o sim16.txt", 0,
     {"voxloom-cli: sim.txt: range -1.5:3"},
     {{"sim.txt", kSim}, {"sim16.txt", "3,2,1\n0,21845,25486\n43690,29127,65535\n"}}},
    // Text written from cells of any depth reads back as those cells: the same df3.
    {"TextOutputReadsBackAtEveryDepth", {{"sim.txt", kSim}, {"w.txt", "3,1,1\n0,70000,2147483647\n"}},
     "for d in 8 16; do $CLI convert -q --depth $d --range auto sim.txt -o a.txt && "
     "$CLI convert --depth $d a.txt -o a.df3 && "
     "$CLI convert -q --depth $d --range auto sim.txt -o b.df3 && cmp a.df3 b.df3 || exit 1; "
     "done; $CLI convert --depth 32 w.txt -o a.txt && $CLI convert --depth 32 a.txt -o a.df3 && "
     "$CLI convert --depth 32 w.txt -o b.df3 && cmp a.df3 b.df3 && rm a.txt a.df3 b.df3",
     0, {}, {{"sim.txt", kSim}, {"w.txt", "3,1,1\n0,70000,2147483647\n"}}},
    // Any df3 goes to text and back byte for byte, its depth given again as --depth.
    {"Df3ToTextAndBackByteForByte",
     {{"d8.df3", kCloudDf3}, {"d16.df3", kSixteenDf3},
      {"d32.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0, 0, 7, 0x7f, 0xff, 0xff, 0xff})}},
     "for d in 8 16 32; do $CLI convert d$d.df3 -o t$d.txt && "
     "$CLI convert --depth $d t$d.txt -o b$d.df3 && cmp d$d.df3 b$d.df3 || exit 1; done; "
     "rm b*.df3",
     0, {},
     {{"d8.df3", kCloudDf3}, {"d16.df3", kSixteenDf3},
      {"d32.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0, 0, 7, 0x7f, 0xff, 0xff, 0xff})},
      {"t8.txt", kCloud}, {"t16.txt", "4,3,2\n65535,1,0,0\n" + Repeated("0,0,0,0\n", 5)},
      {"t32.txt", "2,1,1\n7,2147483647\n"}}},
    // 32-bit cells above the signed 32-bit range, up to the top, go to text and back.
    {"Df3OfThirtyTwoBitTopToTextAndBackByteForByte",
     {{"d.df3", Df3At32({0, 2147483648u, 4294967295u, 2147483647, 1, 65536})}},
     "$CLI convert d.df3 -o t.txt && $CLI convert --depth 32 t.txt -o b.df3 && cmp d.df3 b.df3 "
     "&& rm b.df3",
     0, {},
     {{"d.df3", Df3At32({0, 2147483648u, 4294967295u, 2147483647, 1, 65536})},
      {"t.txt", "3,2,1\n0,2147483648,4294967295\n2147483647,1,65536\n"}}},
    {"RawOutputLittleEndianAtEveryDepth", {{"v.txt", "2,1,1\n258,65535\n"}},
     "$CLI convert -q --to raw v.txt && $CLI convert --depth 16 --to raw v.txt -o v16.raw && "
     "$CLI convert --depth 32 v.txt -o v32.raw",
     0, {},
     {{"v.txt", "2,1,1\n258,65535\n"}, {"v.raw", Bytes({255, 255})},
      {"v16.raw", Bytes({2, 1, 255, 255})}, {"v32.raw", Bytes({2, 1, 0, 0, 255, 255, 0, 0})}}},
    // The shell's order of numbered names is said once, before anything is read.
    {"ShellOrderOfNumberedNamesIsWarnedOnce", kSteps, "$CLI convert -j 2 step*.txt -o 'f%d.df3'",
     0, {OrderWarning("step10.txt", "step2.txt"), Batch(4, 4, 0, 0)},
     StepsAnd({{"f0.df3", kSmallDf3}, {"f1.df3", kSmallDf3}, {"f2.df3", kCloudDf3},
               {"f3.df3", kSmallDf3}})},
    {"NaturalSortNumbersInTheOrderOfTheNames", kSteps,
     "$CLI convert --natural-sort step*.txt -o 'f%d.df3'", 0, {Batch(4, 4, 0, 0)},
     StepsAnd({{"f0.df3", kSmallDf3}, {"f1.df3", kSmallDf3}, {"f2.df3", kSmallDf3},
               {"f3.df3", kCloudDf3}})},
    {"NaturalSortOfSeveralNumbersWithLeadingZeros",
     {{"r1_f010.txt", OneCell(2)}, {"r1_f9.txt", OneCell(1)}, {"r10_f1.txt", OneCell(4)},
      {"r2_f1.txt", OneCell(3)}},
     "$CLI convert --natural-sort r*.txt -o 'f%d.df3'", 0, {Batch(4, 4, 0, 0)},
     {{"r1_f010.txt", OneCell(2)}, {"r1_f9.txt", OneCell(1)}, {"r10_f1.txt", OneCell(4)},
      {"r2_f1.txt", OneCell(3)}, {"f0.df3", OneCellDf3(1)}, {"f1.df3", OneCellDf3(2)},
      {"f2.df3", OneCellDf3(3)}, {"f3.df3", OneCellDf3(4)}}},
    // As a shell sorts them in a UTF-8 locale, where the dot before the extension counts for
    // nothing.
    {"LocaleOrderOfNumberedNamesIsWarned", kSteps,
     "$CLI convert step0.txt step10.txt step1.txt step2.txt -o 'f%d.df3'", 0,
     {OrderWarning("step10.txt", "step1.txt"), Batch(4, 4, 0, 0)},
     StepsAnd({{"f0.df3", kSmallDf3}, {"f1.df3", kCloudDf3}, {"f2.df3", kSmallDf3},
               {"f3.df3", kSmallDf3}})},
    {"NamesOfOtherWordsKeepTheirOrder", {{"b1.txt", kSmall}, {"a2.txt", kCloud}},
     "$CLI convert b1.txt a2.txt -o 'f%d.df3'", 0, {Batch(2, 2, 0, 0)},
     {{"b1.txt", kSmall}, {"a2.txt", kCloud}, {"f0.df3", kSmallDf3}, {"f1.df3", kCloudDf3}}},
    {"ShellOrderWithoutAPatternNumbersNothing", kSteps,
     "mkdir out && $CLI convert step*.txt -o out", 0, {Batch(4, 4, 0, 0)},
     StepsAnd({{"out/step0.df3", kSmallDf3}, {"out/step1.df3", kSmallDf3},
               {"out/step2.df3", kSmallDf3}, {"out/step10.df3", kCloudDf3}})},
    {"QuietSaysNeitherOrderNorTally", kSteps, "$CLI convert -q step*.txt -o 'f%d.df3'", 0, {},
     StepsAnd({{"f0.df3", kSmallDf3}, {"f1.df3", kSmallDf3}, {"f2.df3", kCloudDf3},
               {"f3.df3", kSmallDf3}})},
    {"StartNumberOfAPattern", {{"a.txt", kSmall}, {"b.txt", kCloud}},
     "$CLI convert --start-number 1 a.txt b.txt -o 'f%03d.df3'", 0, {Batch(2, 2, 0, 0)},
     {{"a.txt", kSmall}, {"b.txt", kCloud}, {"f001.df3", kSmallDf3}, {"f002.df3", kCloudDf3}}},
    {"PatternWithAPercentSign", {{"a.txt", kSmall}}, "$CLI convert a.txt -o '100%%-%3u.df3'", 0,
     {}, {{"a.txt", kSmall}, {"100%-  0.df3", kSmallDf3}}},
    {"LargeInputsAmongSmallOnes",
     {{"a.txt", kSmall}, {"big1.txt", LargeText}, {"b.txt", kCloud}, {"big2.txt", LargeText}},
     "$CLI convert -j 4 a.txt big1.txt b.txt big2.txt -o 'f%d.df3'", 0, {Batch(4, 4, 0, 0)},
     {{"a.txt", kSmall}, {"big1.txt", LargeText}, {"b.txt", kCloud}, {"big2.txt", LargeText},
      {"f0.df3", kSmallDf3}, {"f1.df3", LargeDf3}, {"f2.df3", kCloudDf3},
      {"f3.df3", LargeDf3}}},
    {"AnOptionLikeNameAfterDoubleDash", {{"-x.txt", kSmall}}, "$CLI convert -- -x.txt", 0, {},
     {{"-x.txt", kSmall}, {"-x.df3", kSmallDf3}}},
    {"StandardInputToStandardOutputThroughPipes", {{"cloud.txt", kCloud}},
     "cat cloud.txt | $CLI convert - -o - | cat > piped.df3", 0, {},
     {{"cloud.txt", kCloud}, {"piped.df3", kCloudDf3}}},
    // A path to one of the program's own descriptors is written through it, where it stands,
    // never replaced: what the shell wrote before and after stays.
    {"DevStdoutIsWrittenThroughBetweenTheShellsLines", {{"cloud.txt", kCloud}},
     "{ echo header; $CLI convert cloud.txt -o /dev/stdout; echo trailer; } > out.bin", 0, {},
     {{"cloud.txt", kCloud}, {"out.bin", "header\n" + kCloudDf3 + "trailer\n"}}},
    {"PreviewToDevStdoutAfterTheShellsLine", {{"cloud.df3", kCloudDf3}},
     "{ echo header; $CLI preview cloud.df3 -o /dev/stdout; } > both && head -c 15 both > start "
     "&& rm both",
     0, {}, {{"cloud.df3", kCloudDf3}, {"start", "header\n" + kPngSignature}}},
    {"StandardInputReadFromWhereItStands", {{"headed.txt", "a header line\n" + kCloud}},
     "{ read -r header; $CLI convert - -o cloud.df3; } < headed.txt", 0, {},
     {{"headed.txt", "a header line\n" + kCloud}, {"cloud.df3", kCloudDf3}}},
    {"LargeStandardInputReadFromWhereItStands", {{"headed.txt", HeadedLargeText}},
     "{ read -r header; $CLI convert -j 4 - -o big.df3; } < headed.txt", 0, {},
     {{"headed.txt", HeadedLargeText}, {"big.df3", LargeDf3}}},
    {"StandardInputOnASocket", {{"cloud.txt", kCloud}},
     "perl -MSocket -e 'socketpair(my $ours, my $its, AF_UNIX, SOCK_STREAM, 0) or die;"
     " if (fork) { close $its; open my $text, \"<\", \"cloud.txt\"; print {$ours} <$text>;"
     " close $ours; wait; exit $? >> 8 }"
     " close $ours; open STDIN, \"<&\", $its; exec @ARGV' $CLI convert - -o cloud.df3",
     0, {}, {{"cloud.txt", kCloud}, {"cloud.df3", kCloudDf3}}},
    {"StandardInputPlacesItsErrors", {},
     "printf '2,1,1\\n4\\n,5' | $CLI convert - -o out.df3", 1,
     {"voxloom-cli: -:3:1: an empty field before this comma"}, {}},

    // A batch goes on past a broken input, which is never written.
    {"BrokenInputInTheMiddleOfABatch",
     {{"a.txt", kCloud}, {"b.txt", kBroken}, {"b.df3", kOld}, {"c.txt", kSmall}},
     "$CLI convert -j 3 a.txt b.txt c.txt", 1,
     {"voxloom-cli: b.txt:2:7: \"x\" is not a whole number", Batch(3, 2, 1, 0)},
     {{"a.txt", kCloud}, {"b.txt", kBroken}, {"b.df3", kOld}, {"c.txt", kSmall},
      {"a.df3", kCloudDf3}, {"c.df3", kSmallDf3}}},
    // Every input of a batch on two threads broken: each converting thread ends after its
    // failed reads, and the batch with them (each thread's streamed saves once kept their load
    // thread until it ended, which never finished on Windows).
    {"EveryInputOfATwoThreadBatchBroken",
     {{"a.txt", kBroken}, {"b.txt", kBroken}, {"c.txt", "2,1,1\n7"}, {"d.txt", kBroken}},
     "$CLI convert -j 2 a.txt b.txt c.txt d.txt", 1,
     {"voxloom-cli: a.txt:2:7: \"x\" is not a whole number",
      "voxloom-cli: b.txt:2:7: \"x\" is not a whole number",
      "voxloom-cli: c.txt:2:2: the file ends after 1 of 2 values",
      "voxloom-cli: d.txt:2:7: \"x\" is not a whole number", Batch(4, 0, 4, 0)},
     {{"a.txt", kBroken}, {"b.txt", kBroken}, {"c.txt", "2,1,1\n7"}, {"d.txt", kBroken}}},
    {"TruncatedAndMissingInputsOfASequence", {{"a.txt", kSmall}, {"c.txt", "2,1,1\n7"}},
     "$CLI convert -j 1 a.txt b.txt c.txt -o 'f%d.df3'", 1,
     {"voxloom-cli: b.txt: the file could not be opened: No such file or directory",
      "voxloom-cli: c.txt:2:2: the file ends after 1 of 2 values", Batch(3, 1, 2, 0)},
     {{"a.txt", kSmall}, {"c.txt", "2,1,1\n7"}, {"f0.df3", kSmallDf3}}},

    // Ctrl+C while the read goes on, after the first megabyte of the df3 was written behind it
    // (each chunk of text read slowly): the old file stays, and no other is left. One reading
    // thread and a 4.4 MB df3, so that the read still has seconds to go when the first megabyte
    // is seen written, however busy the machine.
    {"InterruptedReadLeavesTheOldFile", {{"big.df3", "old"}},
     "{ echo 1000,4400,1; yes 1,1,1,1,1,1,1,1,1,1 | head -n 440000; } > big.txt; set -m; "
     "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -o trace.log "
     "-e trace=pread64,write -e inject=pread64:delay_enter=300000 $CLI convert -j 1 big.txt & "
     "pid=$!; set +m; "
     "for i in $(seq 1000); do grep -Eq 'write.* = [0-9]{6,}$' trace.log 2>/dev/null && break; "
     "sleep 0.01; done; "
     "kill -INT $(pgrep -P $pid); wait $pid; s=$?; "
     "grep -Eq 'write.* = [0-9]{6,}$' trace.log || s=99; rm big.txt trace.log; exit $s",
     130, {}, {{"big.df3", "old"}}, "", Needs::kSignalsAtOnce},

    // Ctrl+C in a batch on two threads, each blocked opening its FIFO output for want of a
    // reader: both writes finish once read, and no other starts (f2 and f3 would take one at
    // once). Job control, so that the background job does not ignore SIGINT; threads that end
    // while their wchan is looked for are no error (-s).
    {"InterruptedBatchStartsNoNewWrite",
     {{"a.txt", kSmall}, {"b.txt", kCloud}, {"c.txt", kSmall}, {"d.txt", kCloud}},
     "mkfifo f0.df3 f1.df3 f2.df3 f3.df3; exec 5<> f2.df3 6<> f3.df3; "
     "set -m; $CLI convert -j 2 a.txt b.txt c.txt d.txt -o 'f%d.df3' & pid=$!; set +m; "
     "for i in $(seq 1000); do "
     "  [ \"$(grep -ls wait_for_partner /proc/$pid/task/*/wchan | wc -l)\" = 2 ] && break; "
     "  sleep 0.01; "
     "done; "
     "kill -INT $pid; timeout 10 cat f0.df3 > o0; timeout 10 cat f1.df3 > o1; wait $pid; s=$?; "
     "dd if=/dev/fd/5 iflag=nonblock of=o2 2> /dev/null; "
     "dd if=/dev/fd/6 iflag=nonblock of=o3 2> /dev/null; "
     "rm f?.df3; exit $s",
     130, {},
     {{"a.txt", kSmall}, {"b.txt", kCloud}, {"c.txt", kSmall}, {"d.txt", kCloud},
      {"o0", kSmallDf3}, {"o1", kCloudDf3}, {"o2", ""}, {"o3", ""}},
     "", Needs::kSignalsAtOnce},

    // SIGTERM while the input, a FIFO without a writer, is being opened: nothing is written
    // yet, so the run ends at once, for every kind of input (a stuck run is killed after 20 s,
    // 137). Threads that end while their wchan is looked for are no error (-s).
    {"InterruptWhileOpeningAFifoInputEndsAtOnce", {},
     "for input in f.txt f.npy f.df3 f.png f.tif 'f.bin --raw 2,2,2:u8'; do "
     "  set -- $input; mkfifo $1; $CLI convert $input -o x.df3 & pid=$!; "
     "  for i in $(seq 1000); do "
     "    grep -qs wait_for_partner /proc/$pid/task/*/wchan && break; sleep 0.01; "
     "  done; "
     "  kill -TERM $pid; { sleep 20; kill -KILL $pid; } 2> /dev/null & watchdog=$!; "
     "  wait $pid; echo \"$1 $?\" >> ends; kill $watchdog; rm $1; "
     "done",
     0, {},
     {{"ends", "f.txt 143\nf.npy 143\nf.df3 143\nf.png 143\nf.tif 143\nf.bin 143\n"}}, "",
     Needs::kSignalsAtOnce},

    // Existing outputs.
    {"NoClobberKeepsWhatExists",
     {{"cloud.txt", kCloud}, {"cloud.df3", kOld}, {"small.txt", kSmall}},
     "$CLI convert -n cloud.txt small.txt", 0,
     {"voxloom-cli: cloud.df3: exists; not replaced (--no-clobber)", Batch(2, 1, 0, 1)},
     {{"cloud.txt", kCloud}, {"cloud.df3", kOld}, {"small.txt", kSmall},
      {"small.df3", kSmallDf3}}},
    {"QuietNoClobberSaysNothing", {{"cloud.txt", kCloud}, {"cloud.df3", kOld}},
     "$CLI convert --quiet --no-clobber cloud.txt", 0, {},
     {{"cloud.txt", kCloud}, {"cloud.df3", kOld}}},

    // Usage errors: found before anything is read or written.
    // The check is made again by the naming of the new file, so one made while the input was
    // read is kept too.
    {"NoClobberKeepsAFileMadeWhileTheInputIsRead", {{"cloud.txt", kCloud}},
     "mkfifo in.txt; $CLI convert -n in.txt -o out.df3 & sleep 0.5; echo made > out.df3; "
     "cat cloud.txt > in.txt; wait $!; s=$?; rm in.txt; exit $s",
     0, {"voxloom-cli: out.df3: exists; not replaced (--no-clobber)"},
     {{"cloud.txt", kCloud}, {"out.df3", "made\n"}}},
    {"TwoInputsBoundForOneName",
     {{"cloud.txt", kCloud}, {"cloud.dat", kSmall}, {"cloud.df3", kOld}},
     "$CLI convert cloud.txt cloud.dat", 2,
     Usage("'cloud.txt' and 'cloud.dat' would both be written to 'cloud.df3'"),
     {{"cloud.txt", kCloud}, {"cloud.dat", kSmall}, {"cloud.df3", kOld}}},
    {"SameNameFromTwoFoldersIntoOne", {{"a/cloud.txt", kCloud}, {"b/cloud.txt", kSmall}},
     "$CLI convert a/cloud.txt b/cloud.txt -o out/", 2,
     Usage("'a/cloud.txt' and 'b/cloud.txt' would both be written to 'out/cloud.df3'"),
     {{"a/cloud.txt", kCloud}, {"b/cloud.txt", kSmall}}},
    {"OutputOverItsOwnInput", {{"cloud.df3", kCloud}}, "$CLI convert cloud.df3", 2,
     Usage("'cloud.df3' would be written over itself"), {{"cloud.df3", kCloud}}},
    {"PreviewOverItsOwnInput", {{"cloud.txt", kCloud}}, "$CLI preview cloud.txt -o ./cloud.txt",
     2, Usage("'cloud.txt' would be written over itself", "voxloom-cli preview", "INPUT"),
     {{"cloud.txt", kCloud}}},
    {"SceneOverItsOwnInputThroughALink", {{"cloud.df3", kCloudDf3}},
     "ln -s cloud.df3 c.pov; $CLI scene cloud.df3 -o c.pov; s=$?; rm c.pov; exit $s", 2,
     Usage("'cloud.df3' would be written over itself", "voxloom-cli scene", "DF3"),
     {{"cloud.df3", kCloudDf3}}},
    {"SceneOverAFrameOfItsSequence",
     {{"frames/f0001.df3", kCloudDf3}, {"frames/f0002.df3", kCloudDf3}},
     "$CLI scene 'frames/f%04d.df3' -o frames/../frames/f0002.df3", 2,
     Usage("'frames/../frames/f0002.df3' would be written over frame 2 of 'frames/f%04d.df3'",
           "voxloom-cli scene", "DF3"),
     {{"frames/f0001.df3", kCloudDf3}, {"frames/f0002.df3", kCloudDf3}}},
    {"EmptyOutputName", {{"a.txt", kCloud}, {"b.txt", kSmall}},
     "$CLI convert a.txt -o '' && $CLI convert a.txt b.txt -o ''", 2,
     Usage("-o '' names no file; give -o - for standard output"),
     {{"a.txt", kCloud}, {"b.txt", kSmall}}},
    {"SceneToAnEmptyOutputName", {{"cloud.df3", kCloudDf3}}, "$CLI scene cloud.df3 -o ''", 2,
     Usage("-o '' names no file; give -o - for standard output", "voxloom-cli scene", "DF3"),
     {{"cloud.df3", kCloudDf3}}},
    {"PreviewToAnEmptyOutputName", {{"cloud.df3", kCloudDf3}}, "$CLI preview cloud.df3 -o ''",
     2,
     Usage("-o '' names no file; give -o - for standard output", "voxloom-cli preview",
           "INPUT"),
     {{"cloud.df3", kCloudDf3}}},
    {"OutputFileForTwoInputs", {{"a.txt", kCloud}, {"b.txt", kSmall}},
     "$CLI convert a.txt b.txt -o out.df3", 2,
     Usage("-o 'out.df3' names one output, but 2 inputs were given"),
     {{"a.txt", kCloud}, {"b.txt", kSmall}}},
    {"BareNameForTwoInputsSuggestsAFolder", {{"a.txt", kCloud}, {"b.txt", kSmall}},
     "$CLI convert a.txt b.txt -o frames", 2,
     Usage("-o 'frames' names one output, but 2 inputs were given; to write them into a "
           "folder, create it and give -o 'frames/'"),
     {{"a.txt", kCloud}, {"b.txt", kSmall}}},
    {"PatternIsNeverAFormatForPrintf", {{"a.txt", kCloud}},
     "$CLI convert a.txt -o 'x%n%s.df3'", 2,
     Usage("-o 'x%n%s.df3': %n is not an integer conversion; use %d, %i or %u, with an "
           "optional 0 flag and width, such as %04d"),
     {{"a.txt", kCloud}}},
    {"PatternOfAStringConversion", {{"a.txt", kCloud}}, "$CLI convert a.txt -o 'f%s.df3'", 2,
     Usage("-o 'f%s.df3': %s is not an integer conversion; use %d, %i or %u, with an optional "
           "0 flag and width, such as %04d"),
     {{"a.txt", kCloud}}},
    {"PatternEndingInAPercentSign", {{"a.txt", kCloud}}, "$CLI convert a.txt -o 'f%04'", 2,
     Usage("-o 'f%04': a % ends the name; write %% for a percent sign"), {{"a.txt", kCloud}}},
    {"StartNumberWithoutAPattern", {{"a.txt", kCloud}}, "$CLI convert --start-number 1 a.txt", 2,
     Usage("--start-number numbers the outputs of a pattern such as -o 'frame%04d.df3'"),
     {{"a.txt", kCloud}}},
    {"StartNumberCannotBeNegative", {{"a.txt", kCloud}},
     "$CLI convert --start-number=-1 a.txt -o 'f%d.df3'", 2,
     Usage("--start-number: Value -1 not in range 0 to 2147483647"), {{"a.txt", kCloud}}},
    {"PatternWithTwoConversions", {{"a.txt", kCloud}}, "$CLI convert a.txt -o '%d-%d.df3'", 2,
     Usage("-o '%d-%d.df3': more than one % conversion"), {{"a.txt", kCloud}}},
    {"StandardInputWithoutOutput", {{"a.txt", kCloud}}, "$CLI convert - < a.txt", 2,
     Usage("standard input needs -o to name its output"), {{"a.txt", kCloud}}},
    {"StandardInputTwice", {{"a.txt", kCloud}}, "$CLI check - - < a.txt", 2,
     Usage("standard input can be read only once", "voxloom-cli check"), {{"a.txt", kCloud}}},
    {"InspectStandardInputTwice", {{"a.txt", kCloud}}, "$CLI inspect - - < a.txt", 2,
     Usage("standard input can be read only once", "voxloom-cli inspect"), {{"a.txt", kCloud}}},
    {"JobsMustBePositive", {{"a.txt", kCloud}}, "$CLI convert -j 0 a.txt", 2,
     Usage("--jobs: Value 0 not in range 1 to 4096"), {{"a.txt", kCloud}}},
    {"NoSubcommand", {}, "$CLI", 2, Usage("A subcommand is required", "voxloom-cli"), {}},
    {"UnknownSubcommand", {}, "$CLI convrt a.txt", 2,
     Usage("unknown subcommand 'convrt'", "voxloom-cli"), {}},
    {"NoInput", {}, "$CLI check", 2, Usage("INPUT is required", "voxloom-cli check"), {}},

    // Saves that fail, and say why.
    // A missing output folder is said once, before any input is read (b.txt is never read).
    {"MissingFolder", {{"cloud.txt", kCloud}}, "$CLI convert cloud.txt -o nowhere/cloud.df3", 1,
     {"voxloom-cli: cannot write into nowhere/: No such file or directory"},
     {{"cloud.txt", kCloud}}},
    {"MissingFolderOfASequenceBeforeBothPasses",
     {{"a.txt", kFrame0}, {"b.txt", kBroken}, {"c.txt", kFrame1}},
     "$CLI convert --range auto-all a.txt b.txt c.txt -o 'frames/f%04d.df3'", 1,
     {"voxloom-cli: cannot write into frames/: No such file or directory"},
     {{"a.txt", kFrame0}, {"b.txt", kBroken}, {"c.txt", kFrame1}}},
    {"MissingFolderSaidOnceForAllInputs", {{"a.txt", kCloud}, {"b.txt", kSmall}, {"c.txt", kSmall}},
     "$CLI convert a.txt b.txt c.txt -o out/", 1,
     {"voxloom-cli: cannot write into out/: No such file or directory"},
     {{"a.txt", kCloud}, {"b.txt", kSmall}, {"c.txt", kSmall}}},
    {"EachMissingFolderSaidOnce",
     {{"a.txt", kCloud}, {"b.txt", kSmall}, {"c.txt", kSmall}, {"d1/old", kOld}},
     "$CLI convert a.txt b.txt c.txt -o 'd%d/f.df3'", 1,
     {"voxloom-cli: cannot write into d0/: No such file or directory",
      "voxloom-cli: cannot write into d2/: No such file or directory"},
     {{"a.txt", kCloud}, {"b.txt", kSmall}, {"c.txt", kSmall}, {"d1/old", kOld}}},
    {"OutputFolderThatIsAFile", {{"a.txt", kCloud}}, "$CLI convert a.txt -o 'a.txt/f%d.df3'", 1,
     {"voxloom-cli: cannot write into a.txt/: Not a directory"}, {{"a.txt", kCloud}}},
    {"ReadOnlyFolder", {{"cloud.txt", kCloud}}, "$CLI convert cloud.txt -o ro/", 1,
     {"voxloom-cli: cloud.txt: cannot write ro/cloud.df3: Read-only file system"},
     {{"cloud.txt", kCloud}}, "", Needs::kReadOnlyMount},
    {"FolderOfAnotherUser", {{"cloud.txt", kCloud}},
     "mkdir locked && setpriv --reuid=nobody --regid=nogroup --clear-groups "
     "$CLI convert cloud.txt -o locked/",
     1, {"voxloom-cli: cloud.txt: cannot write locked/cloud.df3: Permission denied"},
     {{"cloud.txt", kCloud}}, "", Needs::kRoot},
    // As the shell's > does: refused for a read-only file of one's own, done for a file one may
    // write in a folder one may not.
    {"OwnReadOnlyFileIsNotReplaced", {{"cloud.txt", kCloud}},
     "mkdir home && printf old > home/o.df3 && chmod 444 home/o.df3 && "
     "chown -R nobody:nogroup home && setpriv --reuid=nobody --regid=nogroup --clear-groups "
     "$CLI convert cloud.txt -o home/o.df3",
     1, {"voxloom-cli: cloud.txt: cannot write home/o.df3: Permission denied"},
     {{"cloud.txt", kCloud}, {"home/o.df3", "old"}}, "", Needs::kRoot},
    {"WritableFileInAFolderOfAnotherUser", {{"cloud.txt", kCloud}},
     "mkdir closed && printf old > closed/shared.df3 && chmod 666 closed/shared.df3 && "
     "setpriv --reuid=nobody --regid=nogroup --clear-groups "
     "$CLI convert cloud.txt -o closed/shared.df3",
     0, {}, {{"cloud.txt", kCloud}, {"closed/shared.df3", kCloudDf3}}, "", Needs::kRoot},
    {"FullDiskOnStandardOutput", {{"cloud.txt", kCloud}},
     "$CLI convert cloud.txt -o - > /dev/full", 1,
     {"voxloom-cli: cloud.txt: cannot write the output: No space left on device"},
     {{"cloud.txt", kCloud}}},
    // Standard output a pipe whose reader has gone (as head leaves it): a failed write, not
    // the end of the program by SIGPIPE.
    {"ConvertIntoAClosedPipe", {{"cloud.txt", kCloud}},
     "perl -e 'pipe(my $r, my $w) or die; close $r; open STDOUT, \">&\", $w; exec @ARGV' "
     "$CLI convert cloud.txt -o -",
     1, {"voxloom-cli: cloud.txt: cannot write the output: Broken pipe"}, {{"cloud.txt", kCloud}}},
    {"ReportIntoAClosedPipe", {{"cloud.df3", kCloudDf3}},
     "perl -e 'pipe(my $r, my $w) or die; close $r; open STDOUT, \">&\", $w; exec @ARGV' "
     "$CLI inspect cloud.df3",
     1, {"voxloom-cli: cannot write standard output: Broken pipe"}, {{"cloud.df3", kCloudDf3}}},
    {"ReportOnAFullDisk", {{"cloud.df3", kCloudDf3}}, "$CLI inspect --json cloud.df3 > /dev/full",
     1, {"voxloom-cli: cannot write standard output: No space left on device"},
     {{"cloud.df3", kCloudDf3}}},
    {"SummaryOnAFullDisk", {{"cloud.txt", kCloud}}, "$CLI check cloud.txt > /dev/full", 1,
     {"voxloom-cli: cannot write standard output: No space left on device"},
     {{"cloud.txt", kCloud}}},
    {"HelpOnAFullDisk", {}, "$CLI convert --help > /dev/full", 1,
     {"voxloom-cli: cannot write standard output: No space left on device"}, {}},
    {"FullDiskDevice", {{"cloud.txt", kCloud}}, "$CLI convert cloud.txt -o /dev/full", 1,
     {"voxloom-cli: cloud.txt: cannot write /dev/full: No space left on device"},
     {{"cloud.txt", kCloud}}},
    {"SizeAboveWhatDf3Holds", {{"wide.txt", kWide}}, "$CLI convert wide.txt", 1,
     {"voxloom-cli: wide.txt: a size of 70000 x 1 x 1 lies outside 0..65535"},
     {{"wide.txt", kWide}}},
    {"CheckAndInspectRefuseWhatConvertRefuses", {{"wide.txt", kWide}},
     "$CLI check wide.txt; echo $?; $CLI inspect wide.txt; echo $?", 0,
     {"voxloom-cli: wide.txt: a size of 70000 x 1 x 1 lies outside 0..65535",
      "voxloom-cli: wide.txt: a size of 70000 x 1 x 1 lies outside 0..65535"},
     {{"wide.txt", kWide}}, "1\n1\n"},

    // check writes nothing and sums up each good input on standard output.
    {"CheckSumsUpTheGoodAndReportsTheBad",
     {{"cloud.txt", kCloud}, {"b.txt", kBroken}, {"small.txt", kSmall}},
     "$CLI check -j 2 cloud.txt b.txt absent.txt small.txt", 1,
     {"voxloom-cli: b.txt:2:7: \"x\" is not a whole number",
      "voxloom-cli: absent.txt: the file could not be opened: No such file or directory"},
     {{"cloud.txt", kCloud}, {"b.txt", kBroken}, {"small.txt", kSmall}},
     "cloud.txt: 4 x 3 x 2, 24 values\nsmall.txt: 2 x 1 x 1, 2 values\n"},
    {"CheckQuotesNamesWithControls",
     {{kControlsName, "1,1,1\nx\n"}, {"a\nb.txt", "1,1,1\n3\n"}, {"plain name.txt", kSmall}},
     "$CLI check ./*", 1,
     {"voxloom-cli: './'$'\\033''[2J'$'\\033'']2;t'$'\\a''.txt':2:1: \"x\" is not a whole "
      "number"},
     {{kControlsName, "1,1,1\nx\n"}, {"a\nb.txt", "1,1,1\n3\n"}, {"plain name.txt", kSmall}},
     "'./a'$'\\n''b.txt': 1 x 1 x 1, 1 values\n./plain name.txt: 2 x 1 x 1, 2 values\n"},
    // The save's own reason names the output too, shown as every name is.
    {"SaveFailuresQuoteTheOutputsName", {{"large.txt", LargeText}, {"cloud.df3", kCloudDf3}},
     "prlimit --fsize=1000 $CLI convert large.txt -o $'a\\nb.df3';"
     " $CLI preview cloud.df3 -o $'no\\n/p.png'", 1,
     {"voxloom-cli: large.txt: cannot write 'a'$'\\n''b.df3': File too large",
      "voxloom-cli: cannot write 'no'$'\\n''/p.png': No such file or directory"},
     {{"large.txt", LargeText}, {"cloud.df3", kCloudDf3}}},
    // A failed save of any kind leaves the file that was there.
    {"TextRawAndDf3OverTheFileSizeLimitKeepTheOldFiles",
     {{"large.txt", LargeText}, {"old.txt", kOld}, {"old.raw", kOld}, {"old.df3", kOld}},
     "prlimit --fsize=1000 $CLI convert large.txt -o old.txt; "
     "prlimit --fsize=1000 $CLI convert --to raw large.txt -o old.raw; "
     "prlimit --fsize=1000 $CLI convert large.txt -o old.df3",
     1,
     {"voxloom-cli: large.txt: cannot write old.txt: File too large",
      "voxloom-cli: large.txt: cannot write old.raw: File too large",
      "voxloom-cli: large.txt: cannot write old.df3: File too large"},
     {{"large.txt", LargeText}, {"old.txt", kOld}, {"old.raw", kOld}, {"old.df3", kOld}}},
    {"CheckQuietInAScript", {{"cloud.txt", kCloud}},
     "$CLI check -q cloud.txt && echo good", 0, {}, {{"cloud.txt", kCloud}}, "good\n"},
    {"CheckFromStandardInput", {{"cloud.txt", kCloud}}, "$CLI check - < cloud.txt", 0, {},
     {{"cloud.txt", kCloud}}, "-: 4 x 3 x 2, 24 values\n"},

    // Help, version, and no progress line where no terminal shows it.
    {"Version", {}, "$CLI --version", 0, {}, {}, "voxloom-cli " VOXLOOM_VERSION "\nvdb: " VOXLOOM_VDB "\ntiff: " VOXLOOM_TIFF "\n"},
    {"VersionShort", {}, "$CLI -v", 0, {}, {}, "voxloom-cli " VOXLOOM_VERSION "\nvdb: " VOXLOOM_VDB "\ntiff: " VOXLOOM_TIFF "\n"},
    {"HelpOnStandardOutput", {}, "$CLI convert --help | sed -n 2p", 0, {}, {},
     "Usage: voxloom-cli convert [OPTIONS] INPUT...\n"},
    {"HelpCommand", {}, "$CLI help > a && $CLI --help | cmp - a && sed -n 2p a && rm a", 0, {},
     {}, "Usage: voxloom-cli [OPTIONS] SUBCOMMAND\n"},
    {"HelpCommandOfACommand", {},
     "$CLI help convert > a && $CLI convert --help | cmp - a && sed -n 2p a && rm a", 0, {}, {},
     "Usage: voxloom-cli convert [OPTIONS] INPUT...\n"},
    {"HelpCommandOfNoCommand", {}, "$CLI help convrt", 2,
     Usage("unknown subcommand 'convrt'", "voxloom-cli help", "[COMMAND]"), {}},
    // One range over a batch is convert's alone, and only its help offers it.
    {"HelpOffersAutoAllWhereItIsTaken", {},
     "for c in check inspect preview convert; do $CLI $c --help | grep -c auto-all; done", 0, {},
     {}, "0\n0\n0\n2\n"},
    {"HelpSaysWhatACellHoldsAtEveryDepth", {}, "$CLI --help | sed -n 1p", 0, {}, {},
     "Converts comma-delimited voxel text (three sizes, then one value per cell, x fastest) "
     "into POV-Ray df3 density files of 8, 16 or 32 bits per cell: whole numbers are clamped "
     "into the cell's range (0 to 255 at 8 bits), real numbers mapped linearly by --range.\n"},
    {"NoProgressLineWithoutATerminal", {},
     "{ printf '2,1,1\\n'; sleep 1.5; printf '4,5'; } | $CLI convert - -o slow.df3", 0, {},
     {{"slow.df3", Bytes({0, 2, 0, 1, 0, 1, 4, 5})}}},

    // inspect: the figures of sound files, and POV-Ray's reason for the others.
    {"InspectEightBits", {{"cloud.df3", kCloudDf3}}, "$CLI inspect cloud.df3", 0, {},
     {{"cloud.df3", kCloudDf3}}, "cloud.df3: df3, 4 x 3 x 2 cells of 8 bits\n" + kCloudFigures},
    {"InspectSixteenBits", {{"deep.df3", kSixteenDf3}}, "$CLI inspect deep.df3", 0, {},
     {{"deep.df3", kSixteenDf3}},
     "deep.df3: df3, 4 x 3 x 2 cells of 16 bits\n"
     "  minimum 0, maximum 65535, mean 2730.67\n"
     "  zero cells: 22 of 24 (91.7%)\n"
     "      0 ..  6553  23 ########################################\n"
     "   6554 .. 13107   0\n"
     "  13108 .. 19660   0\n"
     "  19661 .. 26214   0\n"
     "  26215 .. 32767   0\n"
     "  32768 .. 39321   0\n"
     "  39322 .. 45875   0\n"
     "  45876 .. 52428   0\n"
     "  52429 .. 58982   0\n"
     "  58983 .. 65535   1 ##\n"},
    {"InspectThirtyTwoBits", {{"deep.df3", kThirtyTwoDf3}}, "$CLI inspect deep.df3", 0, {},
     {{"deep.df3", kThirtyTwoDf3}},
     "deep.df3: df3, 4 x 3 x 2 cells of 32 bits\n"
     "  minimum 0, maximum 2147483648, mean 89478485.38\n"
     "  zero cells: 22 of 24 (91.7%)\n"
     "           0 ..  429496729  23 ########################################\n"
     "   429496730 ..  858993459   0\n"
     "   858993460 .. 1288490188   0\n"
     "  1288490189 .. 1717986918   0\n"
     "  1717986919 .. 2147483647   0\n"
     "  2147483648 .. 2576980377   1 ##\n"
     "  2576980378 .. 3006477107   0\n"
     "  3006477108 .. 3435973836   0\n"
     "  3435973837 .. 3865470566   0\n"
     "  3865470567 .. 4294967295   0\n"},
    {"InspectOneByteShort", {{"cloud.df3", kShortDf3}}, "$CLI inspect cloud.df3", 1,
     {"voxloom-cli: cloud.df3: 6 + 24 cells need 30, 54 or 102 bytes; the file has 29"},
     {{"cloud.df3", kShortDf3}}},
    {"InspectOneByteLong", {{"cloud.df3", kLongDf3}}, "$CLI inspect cloud.df3", 1, {kLongReason},
     {{"cloud.df3", kLongDf3}}},
    {"InspectHeaderOnly", {{"cloud.df3", kHeaderOnlyDf3}}, "$CLI inspect cloud.df3", 1,
     {"voxloom-cli: cloud.df3: 6 + 24 cells need 30, 54 or 102 bytes; the file has 6"},
     {{"cloud.df3", kHeaderOnlyDf3}}},
    {"InspectZeroBytes", {{"cloud.df3", ""}}, "$CLI inspect cloud.df3", 1,
     {"voxloom-cli: cloud.df3: a df3 file starts with a 6-byte header; the file has 0 bytes"},
     {{"cloud.df3", ""}}},
    {"InspectEndlessZeros", {},
     "ln -s /dev/zero zero.df3; timeout 10 $CLI inspect zero.df3; status=$?; rm zero.df3; "
     "exit $status",
     1, {"voxloom-cli: zero.df3: 6 + 0 cells need 6 bytes; the file has more than 6"}, {}},
    {"InspectAFifoThatGoesOnPastItsCells", {},
     "mkfifo f.df3; { printf '\\0\\2\\0\\1\\0\\1'; exec cat /dev/zero; } > f.df3 & "
     "timeout 10 $CLI inspect f.df3; status=$?; wait; rm f.df3; exit $status",
     1, {"voxloom-cli: f.df3: 6 + 2 cells need 8, 10 or 14 bytes; the file has more than 14"}, {}},
    {"InspectAFifo", {{"cloud.df3", kCloudDf3}},
     "mkfifo f.df3; cat cloud.df3 > f.df3 & $CLI inspect f.df3; status=$?; rm f.df3; exit $status",
     0, {}, {{"cloud.df3", kCloudDf3}}, "f.df3: df3, 4 x 3 x 2 cells of 8 bits\n" + kCloudFigures},
    {"InspectSizesOfZero", {{"flat.df3", kNoCellsDf3}}, "$CLI inspect flat.df3", 0, {},
     {{"flat.df3", kNoCellsDf3}}, kNoCellsLine},
    {"InspectVoxelText", {{"cloud.txt", kCloud}}, "$CLI inspect cloud.txt", 0, {},
     {{"cloud.txt", kCloud}}, "cloud.txt: voxel text, 4 x 3 x 2 cells of 8 bits\n" + kCloudFigures},
    {"InspectVoxelTextFromStandardInput", {{"cloud.txt", kCloud}}, "$CLI inspect - < cloud.txt",
     0, {}, {{"cloud.txt", kCloud}}, "-: voxel text, 4 x 3 x 2 cells of 8 bits\n" + kCloudFigures},
    {"InspectVoxelTextWhereAndWhy", {{"b.txt", kBroken}}, "$CLI inspect b.txt", 1,
     {"voxloom-cli: b.txt:2:7: \"x\" is not a whole number"}, {{"b.txt", kBroken}}},
    {"InspectGoesOnPastAFailure", {{"cloud.df3", kLongDf3}, {"flat.df3", kNoCellsDf3}},
     "$CLI inspect -j 2 cloud.df3 flat.df3 absent.df3", 1,
     {kLongReason,
      "voxloom-cli: absent.df3: the file could not be opened: No such file or directory"},
     {{"cloud.df3", kLongDf3}, {"flat.df3", kNoCellsDf3}}, kNoCellsLine},
    {"InspectJson",
     {{"cloud.df3", kCloudDf3}, {"long.df3", kLongDf3}, {"empty.df3", ""},
      {"flat.df3", kNoCellsDf3}, {"b.txt", kBroken}},
     "$CLI inspect --json cloud.df3 long.df3 empty.df3 flat.df3 b.txt", 1,
     {"voxloom-cli: long.df3: 6 + 24 cells need 30, 54 or 102 bytes; the file has 31",
      "voxloom-cli: empty.df3: a df3 file starts with a 6-byte header; the file has 0 bytes",
      "voxloom-cli: b.txt:2:7: \"x\" is not a whole number"},
     {{"cloud.df3", kCloudDf3}, {"long.df3", kLongDf3}, {"empty.df3", ""},
      {"flat.df3", kNoCellsDf3}, {"b.txt", kBroken}},
     kCloudJson +
         "{\"error\":\"6 + 24 cells need 30, 54 or 102 bytes; the file has 31\","
         "\"file\":\"long.df3\",\"format\":\"df3\"}\n"
         "{\"error\":\"a df3 file starts with a 6-byte header; the file has 0 bytes\","
         "\"file\":\"empty.df3\",\"format\":\"df3\"}\n"
         "{\"bits\":null,\"cells\":0,\"file\":\"flat.df3\",\"format\":\"df3\",\"sizes\":[0,5,5]}\n"
         "{\"column\":7,\"error\":\"\\\"x\\\" is not a whole number\",\"file\":\"b.txt\","
         "\"format\":\"voxel text\",\"line\":2}\n"},
    // A FIFO whose header claims more than memory holds is refused after its header; the old
    // reader took the 100 MB behind it (a device would give bytes without end).
    {"Df3PipeClaimingAHugeGrid", {},
     "for c in inspect 'scene -o s.pov'; do mkfifo f.df3; "
     "{ printf '\\377\\377\\377\\377\\377\\377'; head -c 100000000 /dev/zero; } > f.df3 & "
     "$CLI $c f.df3; echo $? >> status; wait; rm f.df3; done; cat status; rm status",
     0,
     {"voxloom-cli: f.df3: a grid of 65535 x 65535 x 65535 cells cannot be held in memory",
      "voxloom-cli: f.df3: a grid of 65535 x 65535 x 65535 cells cannot be held in memory"},
     {}, "1\n1\n"},
    {"InspectAnEmptyName", {}, "$CLI inspect ''", 1,
     {"voxloom-cli: '': the file could not be opened: No such file or directory"}, {}},
    {"InspectJsonOfNamesThatAreNotUtf8", {{"cloud.df3", kCloudDf3}, {kNotUtf8Name, kCloudDf3}},
     "$CLI inspect --json -j 4 cloud.df3 $'bad\\377.df3' $'gone\\377' cloud.df3", 1,
     {"voxloom-cli: 'gone'$'\\377': the file could not be opened: No such file or directory"},
     {{"cloud.df3", kCloudDf3}, {kNotUtf8Name, kCloudDf3}},
     kCloudJson + CloudJsonNamed("bad\\udcff.df3") +
         "{\"error\":\"the file could not be opened: No such file or directory\","
         "\"file\":\"gone\\udcff\",\"format\":\"voxel text\"}\n" +
         kCloudJson},
    {"InspectQuotesANameThatIsNotUtf8", {{kNotUtf8Name, kCloudDf3}}, "$CLI inspect bad*", 0, {},
     {{kNotUtf8Name, kCloudDf3}},
     "'bad'$'\\377''.df3': df3, 4 x 3 x 2 cells of 8 bits\n" + kCloudFigures},
    // -q silences notes and the progress line, never the report asked for.
    {"InspectQuietStillReports", {{"cloud.df3", kCloudDf3}, {"long.df3", kLongDf3}},
     "! $CLI inspect -q cloud.df3 long.df3", 0,
     {"voxloom-cli: long.df3: 6 + 24 cells need 30, 54 or 102 bytes; the file has 31"},
     {{"cloud.df3", kCloudDf3}, {"long.df3", kLongDf3}},
     "cloud.df3: df3, 4 x 3 x 2 cells of 8 bits\n" + kCloudFigures},
    {"InspectQuietJson", {{"cloud.df3", kCloudDf3}}, "$CLI inspect -q --json cloud.df3", 0, {},
     {{"cloud.df3", kCloudDf3}}, kCloudJson},

    // preview writes a PNG (its pixels are checked elsewhere), or nothing.
    {"PreviewDf3", {{"cloud.df3", kCloudDf3}},
     "$CLI preview cloud.df3 -o p.png && head -c 8 p.png > signature && rm p.png", 0, {},
     {{"cloud.df3", kCloudDf3}, {"signature", kPngSignature}}},
    {"PreviewSlicesOfVoxelText", {{"cloud.txt", kCloud}},
     "$CLI preview cloud.txt --slices -o p.png && head -c 8 p.png > signature && rm p.png", 0,
     {}, {{"cloud.txt", kCloud}, {"signature", kPngSignature}}},
    {"PreviewSlicesBeforeItsInput", {{"cloud.txt", kCloud}},
     "$CLI preview --slices cloud.txt -o p.png && head -c 8 p.png > signature && rm p.png", 0,
     {}, {{"cloud.txt", kCloud}, {"signature", kPngSignature}}},
    {"PreviewSlicesTakeNoSeparateValue", {{"cloud.df3", kCloudDf3}},
     "$CLI preview cloud.df3 --slices 3 -o p.png", 2,
     Usage("The following argument was not expected: 3; --slices takes its value as "
           "--slices=N",
           "voxloom-cli preview", "INPUT"),
     {{"cloud.df3", kCloudDf3}}},
    // The number taken for the input, the input is the stray word; with --slices=N no hint.
    {"PreviewSlicesValueBeforeTheInput", {{"cloud.df3", kCloudDf3}},
     "$CLI preview --slices 2 cloud.df3 -o p.png; $CLI preview --slices=2 cloud.df3 x -o p.png",
     2,
     {"voxloom-cli: The following argument was not expected: cloud.df3; --slices takes its "
      "value as --slices=N",
      "Usage: voxloom-cli preview [OPTIONS] INPUT",
      "Try 'voxloom-cli preview --help' for more information.",
      "voxloom-cli: The following argument was not expected: x",
      "Usage: voxloom-cli preview [OPTIONS] INPUT",
      "Try 'voxloom-cli preview --help' for more information."},
     {{"cloud.df3", kCloudDf3}}},
    {"PreviewToStandardOutputThroughAPipe", {{"cloud.df3", kCloudDf3}},
     "$CLI preview --slices=1 cloud.df3 -o - | cat > p.png && head -c 8 p.png > signature && "
     "rm p.png",
     0, {}, {{"cloud.df3", kCloudDf3}, {"signature", kPngSignature}}},
    {"PreviewOfARefusedDf3WritesNothing", {{"cloud.df3", kLongDf3}},
     "$CLI preview cloud.df3 -o p.png", 1, {kLongReason}, {{"cloud.df3", kLongDf3}}},
    // The picture's size is judged from the header, before any cell is read: a pipe that
    // sends only the header of 65535 x 65535 x 1 cells is refused for the picture, not for
    // its length.
    {"PreviewRefusesAHugePictureFromTheHeader", {},
     "mkfifo big.df3 && { printf '\\377\\377\\377\\377\\0\\1' > big.df3 & } && "
     "$CLI preview big.df3 -o p.png; status=$?; wait; rm big.df3; exit $status",
     1,
     {"voxloom-cli: big.df3: the picture would be 131256 x 65629 pixels, more than the "
      "134217728 a preview draws"},
     {}},
    {"PreviewOfNoCells", {{"flat.df3", kNoCellsDf3}}, "$CLI preview flat.df3 -o p.png", 1,
     {"voxloom-cli: flat.df3: the volume has no cells to show"}, {{"flat.df3", kNoCellsDf3}}},
    {"PreviewIntoAMissingFolder", {{"cloud.df3", kCloudDf3}},
     "$CLI preview cloud.df3 -o nowhere/p.png", 1,
     {"voxloom-cli: cannot write nowhere/p.png: No such file or directory"},
     {{"cloud.df3", kCloudDf3}}},
    {"PreviewOnAFullDisk", {{"cloud.df3", kCloudDf3}}, "$CLI preview cloud.df3 -o /dev/full", 1,
     {"voxloom-cli: cannot write /dev/full: No space left on device"}, {{"cloud.df3", kCloudDf3}}},
    // A failed save leaves the file that was there.
    {"PreviewOverTheFileSizeLimitKeepsTheOldPicture", {{"cloud.df3", kCloudDf3}, {"p.png", kOld}},
     "prlimit --fsize=1000 $CLI preview cloud.df3 -o p.png", 1,
     {"voxloom-cli: cannot write p.png: File too large"},
     {{"cloud.df3", kCloudDf3}, {"p.png", kOld}}},
    {"PreviewNeedsAnOutput", {{"cloud.df3", kCloudDf3}}, "$CLI preview cloud.df3", 2,
     Usage("--output is required", "voxloom-cli preview", "INPUT"), {{"cloud.df3", kCloudDf3}}},
    {"PreviewSlicesCannotBeNegative", {{"cloud.df3", kCloudDf3}},
     "$CLI preview cloud.df3 --slices=-1 -o p.png", 2,
     Usage("--slices: Value -1 not in range 0 to 2147483647", "voxloom-cli preview", "INPUT"),
     {{"cloud.df3", kCloudDf3}}},

    // scene names its df3 relative to itself, so that POV-Ray started beside it finds it.
    {"SceneBesideItsDf3", {{"cloud.df3", kCloudDf3}},
     "$CLI scene cloud.df3 -o c.pov && grep 'DensityFile =' c.pov && rm c.pov", 0,
     {FaceWarning("cloud.df3")}, {{"cloud.df3", kCloudDf3}},
     "#declare DensityFile = \"cloud.df3\";\n"},
    {"SceneInAnotherFolder", {{"data/cloud.df3", kCloudDf3}},
     "mkdir scenes && $CLI scene data/cloud.df3 -o scenes/c.pov && grep 'DensityFile =' "
     "scenes/c.pov && rm scenes/c.pov",
     0, {FaceWarning("data/cloud.df3")}, {{"data/cloud.df3", kCloudDf3}},
     "#declare DensityFile = \"../data/cloud.df3\";\n"},
    {"SceneOnStandardOutput", {{"cloud.df3", kCloudDf3}},
     "$CLI scene cloud.df3 -o - | grep -e 'DataCells =' -e 'Border ='", 0,
     {FaceWarning("cloud.df3")}, {{"cloud.df3", kCloudDf3}},
     "#declare DataCells = <4, 3, 2>;\n#declare Border = 0;\n"},
    // A scene written through /dev/stdout, into a file or a pipe, is rendered from the current
    // folder too, not from /dev.
    {"SceneThroughDevStdout", {{"data/cloud.df3", kCloudDf3}},
     "$CLI scene data/cloud.df3 -o /dev/stdout > c.pov && grep 'DensityFile =' c.pov && "
     "rm c.pov && $CLI scene data/cloud.df3 -o /dev/stdout | grep 'DensityFile ='",
     0, {FaceWarning("data/cloud.df3"), FaceWarning("data/cloud.df3")},
     {{"data/cloud.df3", kCloudDf3}},
     "#declare DensityFile = \"data/cloud.df3\";\n#declare DensityFile = \"data/cloud.df3\";\n"},
    // The emission makes the brightest line of sight glow at full brightness: the example's
    // brightest lines hold 255 and 100 along its 2 cells, whose colours' brightest channels
    // are 1 and 0.716, so 2 / 1.716.
    {"SceneEmissionFromTheData", {{"cloud.df3", kCloudDf3}},
     "$CLI scene cloud.df3 -o - 2>/dev/null | grep -o -e '^#declare Emission.*' "
     "-e 'through the cells x = [0-9]*, y = [0-9]*'",
     0, {}, {{"cloud.df3", kCloudDf3}},
     "through the cells x = 1, y = 1\n"
     "#declare Emission = 1.17;\n"},
    {"SceneOfEmptyCellsKeepsEmissionOne", {{"flat.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0})}},
     "$CLI scene flat.df3 -o - | grep -e '^#declare Emission'", 0, {},
     {{"flat.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0})}}, "#declare Emission = 1;\n"},
    // The box placed where the OpenVDB grid the df3 was converted from lies: half a voxel
    // beyond the outer voxels' centres, y and z swapped with the grid's read with --z-up.
    {"ScenePlacedByAnOpenVdbGrid", {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeShapeDf3}},
     "$CLI scene a.df3 --vdb smoke.vdb -o - | grep -e '^#declare Data'", 0, {}, {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeShapeDf3}},
     "#declare DataCells = <2, 3, 4>;\n#declare DataMin = <9.75, 19.75, 29.75>;\n"
     "#declare DataMax = <10.75, 21.25, 31.75>;\n", Needs::kVdb},
    {"ScenePlacedByAnOpenVdbGridWithZUp", {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeZUpShapeDf3}},
     "$CLI scene a.df3 --vdb smoke.vdb --grid density --z-up -o - | grep -e '^#declare Data'", 0,
     {}, {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeZUpShapeDf3}},
     "#declare DataCells = <2, 4, 3>;\n#declare DataMin = <9.75, 29.75, 19.75>;\n"
     "#declare DataMax = <10.75, 31.75, 21.25>;\n", Needs::kVdb},
    {"SceneOfAnotherShapeThanItsOpenVdbGrid",
     {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeShapeDf3}},
     "$CLI scene a.df3 --vdb smoke.vdb --z-up -o a.pov", 1,
     {"voxloom-cli: a.df3: its data is 2 x 3 x 4 cells, the grid of 'smoke.vdb' 2 x 4 x 3 "
      "voxels: give scene the --grid, --bbox and --z-up that convert was given"},
     {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeShapeDf3}}, "", Needs::kVdb},
    {"ScenePlacedByAMissingGrid", {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeShapeDf3}},
     "$CLI scene a.df3 --vdb smoke.vdb --grid flame -o a.pov", 1,
     {"voxloom-cli: smoke.vdb: the file holds no grid named \"flame\"; its grids: \"density\""},
     {{"smoke.vdb", kSmokeVdb}, {"a.df3", kSmokeShapeDf3}}, "", Needs::kVdb},
    {"SceneGridOptionsNeedTheOpenVdbFile", {{"a.df3", kSmokeShapeDf3}},
     "$CLI scene a.df3 --z-up -o a.pov", 2,
     Usage("--z-up requires --vdb", "voxloom-cli scene", "DF3"), {{"a.df3", kSmokeShapeDf3}}},
    {"ScenePlacedWithoutOpenVdb", {{"smoke.vdb", "not read"}, {"a.df3", kSmokeShapeDf3}},
     "$CLI scene a.df3 --vdb smoke.vdb -o a.pov", 1,
     {"voxloom-cli: smoke.vdb: this build of voxloom reads no OpenVDB files"},
     {{"smoke.vdb", "not read"}, {"a.df3", kSmokeShapeDf3}}, "", Needs::kNoVdb},
    // A border of zero cells keeps the data off the faces: no warning.
    {"ScenePaddedDataTouchesNoFace", {{"a.txt", "2,1,1\n7,9\n"}},
     "$CLI convert a.txt --pad 1 && $CLI scene a.df3 --pad 1 -o a.pov && rm a.pov a.df3", 0, {},
     {{"a.txt", "2,1,1\n7,9\n"}}},
    // POV-Ray reads a declared string with C's escapes: a backslash and a double quote are
    // carried by theirs; a control character cannot be.
    {"SceneNameWithABackslash", {{"back\\slash.df3", kSmallDf3}},
     "$CLI scene 'back\\slash.df3' -o - 2>/dev/null | grep 'DensityFile ='", 0, {},
     {{"back\\slash.df3", kSmallDf3}}, "#declare DensityFile = \"back\\\\slash.df3\";\n"},
    {"SceneNameWithADoubleQuote", {{"q\"q.df3", kSmallDf3}},
     "$CLI scene 'q\"q.df3' -o - 2>/dev/null | grep 'DensityFile ='", 0, {},
     {{"q\"q.df3", kSmallDf3}}, "#declare DensityFile = \"q\\\"q.df3\";\n"},
    {"SceneNameWithATabIsRefused", {{"a\tb.df3", kSmallDf3}},
     "$CLI scene $'a\\tb.df3' -o s.pov 2>/dev/null", 1, {}, {{"a\tb.df3", kSmallDf3}}},
    // A numbered sequence: one scene whose frame_number picks each frame's file.
    {"SceneOfASequence",
     {{"frames/f01.df3", kFrameDf3}, {"frames/f02.df3", kFrameDf3}, {"frames/g03.df3", kOld}},
     "$CLI scene 'frames/f%02d.df3' -o a.pov 2>/dev/null && "
     "grep -e '+KFI[0-9]' -e 'DensityFile =' a.pov && rm a.pov",
     0, {},
     {{"frames/f01.df3", kFrameDf3}, {"frames/f02.df3", kFrameDf3}, {"frames/g03.df3", kOld}},
     "//   povray +Ia.pov +KFI1 +KFF2\n"
     "#declare DensityFile = concat(\"frames/f\", str(Frame, -2, 0), \".df3\");\n"},
    {"SceneOfASequenceWithAGap", {{"f1.df3", kFrameDf3}, {"f3.df3", kFrameDf3}},
     "$CLI scene 'f%d.df3' -o a.pov", 1,
     {"voxloom-cli: f2.df3: this frame is missing between frames 1 and 3"},
     {{"f1.df3", kFrameDf3}, {"f3.df3", kFrameDf3}}},
    {"SceneOfASequenceOfTwoShapes", {{"f1.df3", kFrameDf3}, {"f2.df3", kOtherFrameDf3}},
     "$CLI scene 'f%d.df3' -o a.pov", 1,
     {"voxloom-cli: f2.df3: the frame has 1 x 1 x 1 cells, frame 1 2 x 1 x 1: the frames of one "
      "scene share one box"},
     {{"f1.df3", kFrameDf3}, {"f2.df3", kOtherFrameDf3}}},
    {"SceneOfASequenceOfNoFile", {{"g1.df3", kFrameDf3}}, "$CLI scene 'f%d.df3' -o a.pov", 1,
     {"voxloom-cli: f%d.df3: no file in . is named by this pattern"}, {{"g1.df3", kFrameDf3}}},
    {"SceneNumberInTheFolder", {}, "$CLI scene 'run%d/f.df3' -o a.pov", 2,
     Usage("DF3 run%d/f.df3: the frame number belongs in the file's name, not in its folder",
           "voxloom-cli scene", "DF3"),
     {}},
    {"SceneOfARefusedDf3", {{"cloud.df3", kLongDf3}}, "$CLI scene cloud.df3 -o c.pov", 1,
     {kLongReason}, {{"cloud.df3", kLongDf3}}},
    {"SceneOverTheFileSizeLimitKeepsTheOneEditedByHand",
     {{"cloud.df3", kCloudDf3}, {"cloud.pov", "// by hand\n"}},
     "prlimit --fsize=1000 $CLI scene cloud.df3 -o cloud.pov", 1,
     {"voxloom-cli: cannot write cloud.pov: File too large"},
     {{"cloud.df3", kCloudDf3}, {"cloud.pov", "// by hand\n"}}},
    {"ScenePadLeavingNoData", {{"cloud.df3", kCloudDf3}},
     "$CLI scene cloud.df3 --pad 1 -o c.pov", 1,
     {"voxloom-cli: cloud.df3: a border of 1 cell leaves no data inside 4 x 3 x 2 cells"},
     {{"cloud.df3", kCloudDf3}}},
    // The sizes are judged from the header, before any cell is read: a pipe that sends only
    // the header is refused for its border, not for its length.
    {"ScenePadJudgedFromTheHeader", {},
     "mkfifo big.df3 && { printf '\\377\\377\\377\\377\\0\\1' > big.df3 & } && "
     "$CLI scene big.df3 --pad 1 -o s.pov; status=$?; wait; rm big.df3; exit $status",
     1, {"voxloom-cli: big.df3: a border of 1 cell leaves no data inside 65535 x 65535 x 1 cells"},
     {}},
    {"SceneNeedsADf3", {}, "$CLI scene -o c.pov", 2,
     Usage("DF3 is required", "voxloom-cli scene", "DF3"), {}},

    // A worker thread may have no more stack than `ulimit -s` gives the program.
    {"OnASmallStack", {{"cloud.txt", kCloud}, {"cloud.df3", kCloudDf3}},
     "(ulimit -s 72 && $CLI inspect -j 2 cloud.df3 cloud.txt > /dev/null && "
     "$CLI preview cloud.df3 -o p.png && $CLI scene cloud.df3 -o c.pov && "
     "$CLI convert --depth 32 cloud.txt -o deep.df3) && rm p.png c.pov",
     0, {FaceWarning("cloud.df3")},
     {{"cloud.txt", kCloud}, {"cloud.df3", kCloudDf3}, {"deep.df3", ExampleAtBytesPerCell(4)}}},

    // convert --pad and --flip-y.
    {"PadSurroundsTheCellsWithZeros", {{"a.txt", "2,1,1\n7,9\n"}},
     "$CLI convert a.txt --pad 1", 0, {},
     {{"a.txt", "2,1,1\n7,9\n"},
      {"a.df3", Bytes({0, 4, 0, 3, 0, 3}) + std::string(17, '\0') + Bytes({7, 9}) +
                    std::string(17, '\0')}}},
    {"FlipYTurnsRowsOver", {{"a.txt", "1,3,1\n1\n2\n3\n"}}, "$CLI convert --flip-y a.txt", 0, {},
     {{"a.txt", "1,3,1\n1\n2\n3\n"}, {"a.df3", Bytes({0, 1, 0, 3, 0, 1, 3, 2, 1})}}},
    {"FlipYThenPad", {{"a.txt", "1,2,1\n1\n2\n"}}, "$CLI convert --flip-y --pad 1 a.txt", 0, {},
     {{"a.txt", "1,2,1\n1\n2\n"},
      {"a.df3", Bytes({0, 3, 0, 4, 0, 3}) + std::string(16, '\0') + Bytes({2, 0, 0, 1}) +
                    std::string(16, '\0')}}},
    {"PadPastTheLargestSize", {{"w.txt", kWidestRow}}, "$CLI convert w.txt --pad 1", 1,
     {"voxloom-cli: w.txt: a size of 65537 x 3 x 3 lies outside 0..65535"},
     {{"w.txt", kWidestRow}}},
    {"FlipYThenPadAtSixteenBits", {{"a.txt", "1,2,1\n1\n2\n"}},
     "$CLI convert --depth 16 --flip-y --pad 1 a.txt", 0, {},
     {{"a.txt", "1,2,1\n1\n2\n"},
      {"a.df3", Bytes({0, 3, 0, 4, 0, 3}) + std::string(33, '\0') + Bytes({2}) +
                    std::string(5, '\0') + Bytes({1}) + std::string(32, '\0')}}},
    {"PadCannotBeNegative", {{"a.txt", kSmall}}, "$CLI convert a.txt --pad -1", 2,
     Usage("--pad: Value -1 not in range 0 to 32767"), {{"a.txt", kSmall}}},

    // --depth and --range: the bytes of deeper cells, real values mapped through a range.
    {"ClampedWholeNumbersAreCounted", {{"b.txt", kBeyond}}, "$CLI convert b.txt", 0,
     {"voxloom-cli: b.txt: 2 cells clamped into 0..255; --range keeps their values, --depth 16 "
      "or 32 those above 255"},
     {{"b.txt", kBeyond}, {"b.df3", Bytes({0, 3, 0, 1, 0, 1, 0, 255, 255})}}},
    {"ClampedWholeNumbersAtEveryDepthAndCommand", {{"b.txt", kBeyond}},
     "$CLI convert --depth 32 b.txt -o - | cat > /dev/null && $CLI convert -q b.txt && "
     "$CLI check b.txt && $CLI inspect b.txt | head -1 && "
     "$CLI preview b.txt -o - | cat > /dev/null",
     0,
     {"voxloom-cli: b.txt: 1 cell clamped into 0..4294967295; --range keeps their values",
      "voxloom-cli: b.txt: 2 cells clamped into 0..255; convert --range keeps their values, "
      "convert --depth 16 or 32 those above 255",
      "voxloom-cli: b.txt: 2 cells clamped into 0..255; convert --range keeps their values, "
      "convert --depth 16 or 32 those above 255",
      "voxloom-cli: b.txt: 2 cells clamped into 0..255; convert --range keeps their values, "
      "convert --depth 16 or 32 those above 255"},
     {{"b.txt", kBeyond}, {"b.df3", Bytes({0, 3, 0, 1, 0, 1, 0, 255, 255})}},
     "b.txt: 3 x 1 x 1, 3 values\nb.txt: voxel text, 3 x 1 x 1 cells of 8 bits\n"},
    {"ClampedWholeNumbersOfALargeInputByThreads", {{"big.txt", LargeBeyondText}},
     "$CLI convert -j 4 big.txt", 0,
     {"voxloom-cli: big.txt: 49152 cells clamped into 0..255; --range keeps their values, "
      "--depth 16 or 32 those above 255"},
     {{"big.txt", LargeBeyondText}, {"big.df3", LargeBeyondDf3}}},
    {"Depth8IsTheWindowsFile", {{"cloud.txt", kCloud}}, "$CLI convert --depth 8 cloud.txt", 0,
     {}, {{"cloud.txt", kCloud}, {"cloud.df3", kCloudDf3}}},
    {"Depth16OfTheExample", {{"cloud.txt", kCloud}}, "$CLI convert --depth 16 cloud.txt", 0, {},
     {{"cloud.txt", kCloud}, {"cloud.df3", ExampleAtBytesPerCell(2)}}},
    {"Depth32OfTheExampleToStandardOutput", {{"cloud.txt", kCloud}},
     "$CLI convert --depth 32 cloud.txt -o - | cat > deep.df3", 0, {},
     {{"cloud.txt", kCloud}, {"deep.df3", ExampleAtBytesPerCell(4)}}},
    // --depth 32 would keep 70000 but not -5: the note says which option keeps which.
    {"Depth16ClampsWholeNumbersWithoutARange", {{"w.txt", "3,1,1\n-5,65535,70000\n"}},
     "$CLI convert --depth 16 w.txt", 0,
     {"voxloom-cli: w.txt: 2 cells clamped into 0..65535; --range keeps their values, --depth 32 "
      "those above 65535"},
     {{"w.txt", "3,1,1\n-5,65535,70000\n"},
      {"w.df3", Bytes({0, 3, 0, 1, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})}}},
    {"FixedRangeClampsAtBothEnds", {{"reals.txt", kReals}}, "$CLI convert --range 0:1.5 reals.txt",
     0, {"voxloom-cli: reals.txt: 2 cells clamped into 0:1.5"},
     {{"reals.txt", kReals}, {"reals.df3", Bytes({0, 5, 0, 1, 0, 1, 0, 0, 128, 255, 255})}}},
    {"QuietRangeSaysNothing", {{"reals.txt", kReals}},
     "$CLI convert -q --range=-1:0.75 --depth 16 reals.txt", 0, {},
     {{"reals.txt", kReals},
      {"reals.df3", Bytes({0, 5, 0, 1, 0, 1, 0x83, 0xA8, 0x92, 0x49, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF})}}},
    {"RealFileInAuto", {{"sim.txt", kSim}}, "$CLI convert --depth 16 --range auto sim.txt", 0,
     {"voxloom-cli: sim.txt: range -1.5:3"},
     {{"sim.txt", kSim},
      {"sim.df3", kSimAutoDf3}}},
    {"ConstantFileMapsToZero", {{"flat.txt", kFlat}}, "$CLI convert --range auto flat.txt", 0,
     {"voxloom-cli: flat.txt: range 4:4",
      "voxloom-cli: flat.txt: every value is 4; all cells are 0"},
     {{"flat.txt", kFlat}, {"flat.df3", Bytes({0, 2, 0, 2, 0, 1, 0, 0, 0, 0})}}},
    {"TwoFilesInAutoAllKeepOneScale", {{"f0.txt", kFrame0}, {"f1.txt", kFrame1}},
     "$CLI convert --depth 32 --range auto-all f0.txt f1.txt -o 'frame%04d.df3'", 0,
     {"voxloom-cli: range -10:10 over 2 inputs", Batch(2, 2, 0, 0)},
     {{"f0.txt", kFrame0}, {"f1.txt", kFrame1},
      {"frame0000.df3", Bytes({0, 2, 0, 1, 0, 1, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"frame0001.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0xBF, 0xFF, 0xFF, 0xFF})}}},
    {"AutoAllLeavesABrokenInputOut", {{"f0.txt", kFrame0}, {"b.txt", "2,1,1\n1,nan\n"}},
     "$CLI convert --range auto-all f0.txt b.txt", 1,
     {"voxloom-cli: b.txt:2:3: \"nan\" is not a real number",
      "voxloom-cli: range 0:10 over 1 input", Batch(2, 1, 1, 0)},
     {{"f0.txt", kFrame0}, {"b.txt", "2,1,1\n1,nan\n"},
      {"f0.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 255})}}},
    {"BadRealFieldsSayWhereAndWhy",
     {{"nan.txt", "2,1,1\n1,nan\n"}, {"hex.txt", "2,1,1\n0x1p3,1\n"},
      {"exp.txt", "2,1,1\n1,\n  2e  ,1\n"}, {"big.txt", "2,1,1\n0,1e999\n"},
      {"size.txt", "2.0,1,1\n1,2\n"}, {"inf.txt", "2,1,1\n-inf,1\n"}},
     "$CLI convert -j 3 --range 0:1 nan.txt hex.txt exp.txt big.txt size.txt inf.txt", 1,
     {"voxloom-cli: nan.txt:2:3: \"nan\" is not a real number",
      "voxloom-cli: hex.txt:2:1: \"0x1p3\" is not a real number",
      "voxloom-cli: exp.txt:3:3: \"2e\" is not a real number",
      "voxloom-cli: big.txt:2:3: \"1e999\" is too large for a real number",
      "voxloom-cli: size.txt:1:1: \"2.0\" is not a whole number",
      "voxloom-cli: inf.txt:2:1: \"-inf\" is not a real number", Batch(6, 0, 6, 0)},
     {{"nan.txt", "2,1,1\n1,nan\n"}, {"hex.txt", "2,1,1\n0x1p3,1\n"},
      {"exp.txt", "2,1,1\n1,\n  2e  ,1\n"}, {"big.txt", "2,1,1\n0,1e999\n"},
      {"size.txt", "2.0,1,1\n1,2\n"}, {"inf.txt", "2,1,1\n-inf,1\n"}}},
    {"LargeInputAt16BitsByThreads", {{"big.txt", LargeText}},
     "$CLI convert -j 4 --depth 16 big.txt", 0, {},
     {{"big.txt", LargeText}, {"big.df3", LargeAtSixteenBits}}},
    {"FixedRangeFromStandardInput", {{"reals.txt", kReals}},
     "cat reals.txt | $CLI convert --range 0:1.5 - -o - | cat > piped.df3", 0,
     {"voxloom-cli: -: 2 cells clamped into 0:1.5"},
     {{"reals.txt", kReals}, {"piped.df3", Bytes({0, 5, 0, 1, 0, 1, 0, 0, 128, 255, 255})}}},
    // Text as numpy's savetxt and MATLAB's dlmwrite write it, and # comments.
    {"BlankSeparatedRealsWithComments", {{"w.txt", kSavetxt}},
     "$CLI convert --separator whitespace --range auto --depth 16 w.txt", 0,
     {"voxloom-cli: w.txt: range 1.5:4"},
     {{"w.txt", kSavetxt},
      {"w.df3", Bytes({0, 2, 0, 2, 0, 1, 0, 0, 0x66, 0x66, 0x99, 0x99, 0xFF, 0xFF})}}},
    {"BlankSeparatedTextNeedsTheOption", {{"w.txt", kSavetxt}, {"i.txt", "2 1 1\n7\t9\n"}},
     "$CLI convert --range auto w.txt; $CLI check i.txt", 1,
     {"voxloom-cli: w.txt:2:1: \"2 2 1\" is not a whole number; numbers are separated by commas, "
      "or by blanks with --separator whitespace",
      "voxloom-cli: i.txt:1:1: \"2 1 1\" is not a whole number; numbers are separated by commas, "
      "or by blanks with --separator whitespace"},
     {{"w.txt", kSavetxt}, {"i.txt", "2 1 1\n7\t9\n"}}},
    {"BlankSeparatedWholeNumbersInCheckAndInspect", {{"i.txt", "# dlmwrite\n2 1 1\n7\t9\n"}},
     "$CLI check --separator whitespace i.txt && "
     "$CLI inspect --separator=whitespace i.txt | head -2",
     0, {}, {{"i.txt", "# dlmwrite\n2 1 1\n7\t9\n"}},
     "i.txt: 2 x 1 x 1, 2 values\ni.txt: voxel text, 2 x 1 x 1 cells of 8 bits\n"
     "  minimum 7, maximum 9, mean 8.00\n"},
    {"CommentsAmongCommas", {{"c.txt", "# made by hand\n2,1,1 # sizes\n7, # x\n9\n"}},
     "$CLI convert c.txt", 0, {},
     {{"c.txt", "# made by hand\n2,1,1 # sizes\n7, # x\n9\n"},
      {"c.df3", Bytes({0, 2, 0, 1, 0, 1, 7, 9})}}},
    {"LargeBlankSeparatedInputByThreads", {{"big.txt", LargeBlanks}},
     "$CLI convert -j 4 --separator whitespace big.txt", 0, {},
     {{"big.txt", LargeBlanks}, {"big.df3", LargeDf3}}},
    {"CommasInBlankSeparatedText", {{"c.txt", "2 1 1\n7,9\n"}},
     "$CLI convert --separator whitespace c.txt", 1,
     {"voxloom-cli: c.txt:2:1: \"7,9\" is not a whole number"}, {{"c.txt", "2 1 1\n7,9\n"}}},
    {"SeparatorOfNoKind", {{"c.txt", kSmall}}, "$CLI convert --separator blank c.txt", 2,
     Usage("--separator: blank not in {comma,whitespace}"), {{"c.txt", kSmall}}},
    {"RealsNeedARange", {{"sim.txt", kSim}}, "$CLI convert --depth 16 sim.txt", 1,
     {"voxloom-cli: sim.txt:2:1: \"-1.5\" is not a whole number; real values need --range "
      "(e.g. --range auto)"},
     {{"sim.txt", kSim}}},
    {"LongRealsNeedARange", {{"r.txt", "1,1,1\n1.000000000000000000e+00\n"}},
     "$CLI convert r.txt", 1,
     {"voxloom-cli: r.txt:2:1: \"1.000000000000000000...\" is not a whole number; real values "
      "need --range (e.g. --range auto)"},
     {{"r.txt", "1,1,1\n1.000000000000000000e+00\n"}}},
    // Raw files: every type and byte order, at the depth that keeps their values unless
    // --depth says another.
    {"RawU8KeepsEightBits", {{"a.raw", kRawU8}}, "$CLI convert --raw 3,2,1:u8 a.raw", 0, {},
     {{"a.raw", kRawU8}, {"a.df3", kRawU8Df3}}},
    {"RawU16KeepsSixteenBits", {{"a.raw", kRawU16}}, "$CLI convert --raw 3,2,1:u16:le a.raw", 0,
     {}, {{"a.raw", kRawU16}, {"a.df3", kRawU16Df3}}},
    {"RawU16AtEightBitsClamps", {{"a.raw", kRawU16}},
     "$CLI convert --raw 3,2,1:u16 --depth 8 a.raw -o b.df3", 0,
     {"voxloom-cli: a.raw: 2 cells clamped into 0..255; --range keeps their values, --depth 16 "
      "or 32 those above 255"},
     {{"a.raw", kRawU16}, {"b.df3", kRawU16At8Df3}}},
    {"RawI16BigEndianClampsNegatives", {{"a.raw", kRawI16Be}},
     "$CLI convert --raw 3,2,1:i16:be a.raw", 0,
     {"voxloom-cli: a.raw: 2 cells clamped into 0..65535; --range keeps their values, --depth "
      "32 those above 65535"},
     {{"a.raw", kRawI16Be}, {"a.df3", kRawI16Df3}}},
    {"RawU32KeepsThirtyTwoBits", {{"a.raw", kRawU32}}, "$CLI convert --raw 3,2,1:u32 a.raw", 0,
     {}, {{"a.raw", kRawU32}, {"a.df3", Df3At32({0, 1, 65536, 300, 4294967295u, 7})}}},
    {"RawI32BigEndian", {{"a.raw", kRawI32Be}}, "$CLI convert --raw 3,2,1:i32:be a.raw", 0,
     {"voxloom-cli: a.raw: 1 cell clamped into 0..4294967295; --range keeps their values"},
     {{"a.raw", kRawI32Be}, {"a.df3", Df3At32({0, 1, 65536, 300, 2147483647, 7})}}},
    {"RawRealsNeedARange", {{"a.raw", kRawF32}}, "$CLI convert --raw 3,2,1:f32 a.raw", 1,
     {"voxloom-cli: a.raw: the samples are f32 real values; real values need --range (e.g. "
      "--range auto)"},
     {{"a.raw", kRawF32}}},
    {"RawF32ThroughItsOwnRange", {{"a.raw", kRawF32}},
     "$CLI convert --raw 3,2,1:f32 --range auto a.raw", 0, {"voxloom-cli: a.raw: range -1.5:3"},
     {{"a.raw", kRawF32}, {"a.df3", kRawRealDf3}}},
    {"RawF64BigEndianThroughAFixedRange", {{"a.raw", kRawF64Be}},
     "$CLI convert --raw 3,2,1:f64:be --range=-1.5:3 a.raw", 0, {},
     {{"a.raw", kRawF64Be}, {"a.df3", kRawRealDf3}}},
    {"RawNonFiniteSampleNamesItsCell",
     {{"n.raw", SampleBytes<float>({0, 1, 2, 3, NAN, 5})},
      {"i.raw", SampleBytes<double>({0, 1, 2, -INFINITY, 4, 5})}},
     "$CLI convert --raw 3,2,1:f32 --range auto n.raw; $CLI check --raw 3,2,1:f64 --range 0:1 "
     "i.raw",
     1,
     {"voxloom-cli: n.raw: cell (1, 1, 0) is nan, not a finite number",
      "voxloom-cli: i.raw: cell (0, 1, 0) is -inf, not a finite number"},
     {{"n.raw", SampleBytes<float>({0, 1, 2, 3, NAN, 5})},
      {"i.raw", SampleBytes<double>({0, 1, 2, -INFINITY, 4, 5})}}},
    {"RawRealsThroughOneRangeOverABatch", {{"a.raw", kRawF32}, {"b.raw", kRawF32}},
     "$CLI convert -j 2 --raw 3,2,1:f32 --range auto-all a.raw b.raw", 0,
     {"voxloom-cli: range -1.5:3 over 2 inputs", Batch(2, 2, 0, 0)},
     {{"a.raw", kRawF32}, {"b.raw", kRawF32}, {"a.df3", kRawRealDf3}, {"b.df3", kRawRealDf3}}},
    {"RawPaddedAndFlipped", {{"a.raw", kRawU8}}, "$CLI convert --raw 3,2,1:u8 --flip-y a.raw", 0,
     {}, {{"a.raw", kRawU8}, {"a.df3", Bytes({0, 3, 0, 2, 0, 1, 128, 255, 7, 0, 1, 2})}}},
    {"RawAfterASkippedHeader", {{"a.raw", "HEADER" + kRawU16}},
     "$CLI convert --raw 3,2,1:u16 --skip 6 a.raw", 0, {},
     {{"a.raw", "HEADER" + kRawU16}, {"a.df3", kRawU16Df3}}},
    {"RawOfAnotherLength", {{"a.raw", kRawU16 + "x"}, {"b.raw", kRawU16}},
     "$CLI convert --raw 3,2,1:u16 a.raw && $CLI convert --raw 3,2,1:u16 --skip 1 b.raw", 1,
     {"voxloom-cli: a.raw: 3 x 2 x 1 cells of u16 need 12 bytes after 0 skipped; the file has "
      "13"},
     {{"a.raw", kRawU16 + "x"}, {"b.raw", kRawU16}}},
    {"RawSkipOfMoreThanTheFile", {{"b.raw", kRawU16}},
     "$CLI convert --raw 3,2,1:u16 --skip 1 b.raw", 1,
     {"voxloom-cli: b.raw: 3 x 2 x 1 cells of u16 need 12 bytes after 1 skipped; the file has "
      "12"},
     {{"b.raw", kRawU16}}},
    // The length is judged before the grid's memory, even where it is more than 64 bits count.
    {"RawOfAGridTooLargeForItsLength", {{"a.raw", std::string(24, '\1')}},
     "$CLI convert --raw 65535,65535,65535:f64 a.raw; "
     "$CLI check --raw 2147483647,2147483647,2147483647:u16 --skip 4 a.raw", 1,
     {"voxloom-cli: a.raw: 65535 x 65535 x 65535 cells of f64 need 2251696736043000 bytes after "
      "0 skipped; the file has 24",
      "voxloom-cli: a.raw: 2147483647 x 2147483647 x 2147483647 cells of u16 need more than "
      "18446744073709551615 bytes after 4 skipped; the file has 24"},
     {{"a.raw", std::string(24, '\1')}}},
    {"SkipOutOfRange", {{"a.raw", kRawU8}},
     "$CLI convert --raw 3,2,1:u8 --skip=-1 a.raw; "
     "$CLI convert --raw 3,2,1:u8 --skip 18446744073709551616 a.raw", 2,
     Then(Usage("--skip: Value -1 not in range 0 to 18446744073709551615"),
          Usage("--skip: Value 18446744073709551616 not in range 0 to 18446744073709551615")),
     {{"a.raw", kRawU8}}},
    // Standard input is read from where it stands, its length counted from there.
    {"RawFromStandardInputWhereItStands", {{"pre.raw", "HEAD:" + kRawU8}},
     "{ dd bs=1 count=5 of=/dev/null status=none; $CLI convert --raw 3,2,1:u8 - -o p.df3; } "
     "< pre.raw; { dd bs=1 count=3 of=/dev/null status=none; "
     "$CLI check --raw 3,2,1:u8 --skip 1 -; } < pre.raw", 1,
     {"voxloom-cli: -: 3 x 2 x 1 cells of u8 need 6 bytes after 1 skipped; the file has 8"},
     {{"pre.raw", "HEAD:" + kRawU8}, {"p.df3", kRawU8Df3}}},
    {"RawFromAPipeIsRefused", {{"a.raw", kRawU8}},
     "cat a.raw | $CLI convert --raw 3,2,1:u8 - -o out.df3", 1,
     {"voxloom-cli: -: the file is not a regular file, and its samples are read at their "
      "offsets; save it to a file first"},
     {{"a.raw", kRawU8}}},
    {"RawOptionOfNoForm", {{"a.raw", kRawU8}}, "$CLI convert --raw 3,2:u8 a.raw", 2,
     Usage("--raw 3,2:u8: give X,Y,Z:TYPE[:ENDIAN], sizes of at least 1, TYPE u8, u16, i16, "
           "u32, i32, f32 or f64 and ENDIAN le or be (e.g. --raw 256,256,113:u16)"),
     {{"a.raw", kRawU8}}},
    {"RawOfAnUnknownType", {{"a.raw", kRawU8}}, "$CLI check --raw 3,2,1:u64 a.raw", 2,
     Usage("--raw 3,2,1:u64: give X,Y,Z:TYPE[:ENDIAN], sizes of at least 1, TYPE u8, u16, i16, "
           "u32, i32, f32 or f64 and ENDIAN le or be (e.g. --raw 256,256,113:u16)",
           "voxloom-cli check"),
     {{"a.raw", kRawU8}}},
    {"SkipWithoutRaw", {{"a.raw", kRawU8}}, "$CLI convert --skip 2 a.raw", 2,
     Usage("--skip passes over the header of a raw file: give --raw too"), {{"a.raw", kRawU8}}},
    // Options that none of the inputs takes are refused, never passed over.
    {"AxesWithoutAnArray", {{"a.raw", kRawU8}, {"c.txt", kSmall}},
     "$CLI convert --axes xyz c.txt; $CLI inspect --raw 3,2,1:u8 --axes xyz a.raw", 2,
     Then(Usage("--axes xyz names the indices of a .npy array: no input is one"),
          Usage("--axes xyz names the indices of a .npy array: no input is one",
                  "voxloom-cli inspect")),
     {{"a.raw", kRawU8}, {"c.txt", kSmall}}},
    {"ChannelWithoutAnImage", {{"a.raw", kRawU8}, {"c.txt", kSmall}},
     "$CLI check --channel r c.txt; $CLI convert --raw 3,2,1:u8 --channel luma a.raw", 2,
     Then(Usage("--channel r picks the channel of colour images: no input is a PNG or TIFF "
                 "image or a folder of them",
                 "voxloom-cli check"),
          Usage("--channel luma picks the channel of colour images: no input is a PNG or TIFF "
                  "image or a folder of them")),
     {{"a.raw", kRawU8}, {"c.txt", kSmall}}},
    {"StackOfRawFiles", {{"a.raw", kRawU8}, {"b.raw", kRawU8}},
     "$CLI convert --stack --raw 3,2,1:u8 a.raw b.raw", 2,
     Usage("--stack makes one stack of PNG and TIFF images, and --raw reads every input as raw: "
           "give one of them"),
     {{"a.raw", kRawU8}, {"b.raw", kRawU8}}},
    {"CheckAndInspectReadRaw", {{"a.raw", kRawU16}},
     "$CLI check --raw 3,2,1:u16 a.raw && $CLI inspect --raw 3,2,1:u16 --json a.raw | "
     "grep -o '\"bits\":16,\"cells\":6,\"file\":\"a.raw\",\"format\":\"raw\"'",
     0, {}, {{"a.raw", kRawU16}},
     "a.raw: 3 x 2 x 1, 6 values\n\"bits\":16,\"cells\":6,\"file\":\"a.raw\",\"format\":\"raw\"\n"},
    {"PreviewOfRaw", {{"a.raw", kRawU16}},
     "$CLI preview --raw 3,2,1:u16 a.raw -o p.png && head -c 8 p.png > sig && rm p.png", 0, {},
     {{"a.raw", kRawU16}, {"sig", kPngSignature}}},
    // df3 files as input: to another depth, padded, mirrored, through a range.
    {"Df3ToSixteenBits", {{"s.df3", kSmallDf3}}, "$CLI convert --depth 16 s.df3 -o w.df3", 0, {},
     {{"s.df3", kSmallDf3}, {"w.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0, 0, 255})}}},
    {"Df3ThroughARangeToSixteenBits", {{"s.df3", kSmallDf3}},
     "$CLI convert --depth 16 --range 0:255 s.df3 -o w.df3", 0, {},
     {{"s.df3", kSmallDf3}, {"w.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0, 255, 255})}}},
    {"Df3OfSixteenBitsToEightClamps", {{"d.df3", kSixteenDf3}},
     "$CLI convert --depth 8 d.df3 -o e.df3", 0,
     {"voxloom-cli: d.df3: 1 cell clamped into 0..255; --range keeps their values, --depth 16 "
      "or 32 those above 255"},
     {{"d.df3", kSixteenDf3},
      {"e.df3", Bytes({0, 4, 0, 3, 0, 2, 255, 1}) + std::string(22, '\0')}}},
    {"Df3KeepsItsDepthPaddedAndFlipped",
     {{"d.df3", Bytes({0, 1, 0, 2, 0, 1, 0, 5, 0, 9})}},
     "$CLI convert --flip-y d.df3 -o f.df3 && $CLI convert --pad 1 f.df3 -o p.df3", 0, {},
     {{"d.df3", Bytes({0, 1, 0, 2, 0, 1, 0, 5, 0, 9})},
      {"f.df3", Bytes({0, 1, 0, 2, 0, 1, 0, 9, 0, 5})},
      // 3 x 4 x 3 cells: 9 at (1, 1, 1), 5 at (1, 2, 1), the middle layer's cells 4 and 7.
      {"p.df3", Bytes({0, 3, 0, 4, 0, 3}) + std::string(2 * (12 + 4) + 1, '\0') + "\t" +
                    std::string(2 * 2 + 1, '\0') + "\x05" + std::string(2 * (4 + 12), '\0')}}},
    {"InspectOfADf3AtAnotherDepth", {{"s.df3", kSmallDf3}},
     "$CLI inspect --depth 16 s.df3 | head -n 2", 0, {}, {{"s.df3", kSmallDf3}},
     "s.df3: df3, 2 x 1 x 1 cells of 16 bits\n  minimum 0, maximum 255, mean 127.50\n"},
    {"Df3WithNoCellsIsNoInputToConvert", {{"flat.df3", kNoCellsDf3}},
     "$CLI convert flat.df3 -o out.df3; $CLI check flat.df3", 1,
     {"voxloom-cli: flat.df3: the df3 file holds no cell: a size is 0",
      "voxloom-cli: flat.df3: the df3 file holds no cell: a size is 0"},
     {{"flat.df3", kNoCellsDf3}}},
    // A df3 on a FIFO is read whole, once, as inspect reads it.
    {"Df3FromAFifo", {{"s.df3", kSmallDf3}, {"flat.df3", kNoCellsDf3}},
     "mkfifo f.df3; cat s.df3 > f.df3 & $CLI convert --depth 16 f.df3 -o w.df3; "
     "cat s.df3 > f.df3 & $CLI convert f.df3 -o e.df3; "
     "cat flat.df3 > f.df3 & $CLI check f.df3; status=$?; rm f.df3; exit $status", 1,
     {"voxloom-cli: f.df3: the df3 file holds no cell: a size is 0"},
     {{"s.df3", kSmallDf3}, {"flat.df3", kNoCellsDf3}, {"e.df3", kSmallDf3},
      {"w.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 0, 0, 255})}}},
    // NumPy arrays: every dtype and byte order, their logical axes whatever the memory order.
    {"NpyOfEveryWholeDtype",
     {{"a.npy", Npy("|u1", false, {2, 3}, kRawU8)}, {"b.npy", Npy("<u2", false, {1, 2, 3}, kRawU16)},
      {"c.npy", Npy(">i2", false, {1, 2, 3}, kRawI16Be, 2)},
      {"d.npy", Npy("<u4", false, {1, 2, 3}, kRawU32, 3)},
      {"e.npy", Npy(">i4", false, {1, 2, 3}, kRawI32Be)}},
     "$CLI convert -q a.npy b.npy c.npy d.npy e.npy", 0, {},
     {{"a.npy", Npy("|u1", false, {2, 3}, kRawU8)}, {"b.npy", Npy("<u2", false, {1, 2, 3}, kRawU16)},
      {"c.npy", Npy(">i2", false, {1, 2, 3}, kRawI16Be, 2)},
      {"d.npy", Npy("<u4", false, {1, 2, 3}, kRawU32, 3)},
      {"e.npy", Npy(">i4", false, {1, 2, 3}, kRawI32Be)}, {"a.df3", kRawU8Df3},
      {"b.df3", kRawU16Df3}, {"c.df3", kRawI16Df3},
      {"d.df3", Df3At32({0, 1, 65536, 300, 4294967295u, 7})},
      {"e.df3", Df3At32({0, 1, 65536, 300, 2147483647, 7})}}},
    {"NpyBigEndianWholeNumbers",
     {{"b.npy", Npy(">u2", false, {2, 3}, SampleBytes<std::uint16_t>({0, 1, 2, 300, 65535, 7}, true))},
      {"d.npy", Npy(">u4", false, {2, 3}, SampleBytes<std::uint32_t>({0, 1, 65536, 300, 4294967295u, 7}, true))},
      {"e.npy", Npy("<i4", false, {2, 3}, SampleBytes<std::int32_t>({-1, 1, 65536, 300, 2147483647, 7}))},
      {"c.npy", Npy("<i2", false, {2, 3}, SampleBytes<std::int16_t>({-5, 1, 2, 300, 32767, -32768}))}},
     "$CLI convert -q b.npy c.npy d.npy e.npy && rm b.npy c.npy d.npy e.npy", 0, {},
     {{"b.df3", kRawU16Df3}, {"c.df3", kRawI16Df3},
      {"d.df3", Df3At32({0, 1, 65536, 300, 4294967295u, 7})},
      {"e.df3", Df3At32({0, 1, 65536, 300, 2147483647, 7})}}},
    {"NpyRealsThroughARange",
     {{"f.npy", Npy("<f4", false, {2, 3}, kRawF32)},
      {"g.npy", Npy(">f8", false, {1, 2, 3}, kRawF64Be, 2)},
      {"h.npy", Npy(">f4", false, {2, 3}, SampleBytes<float>({-1.5f, 0, 0.25f, 1.5f, 0.5f, 3}, true))},
      {"i.npy", Npy("<f8", false, {2, 3}, SampleBytes<double>({-1.5, 0, 0.25, 1.5, 0.5, 3}))}},
     "$CLI convert -q --range=-1.5:3 f.npy g.npy h.npy i.npy && rm ?.npy", 0, {},
     {{"f.df3", kRawRealDf3}, {"g.df3", kRawRealDf3}, {"h.df3", kRawRealDf3},
      {"i.df3", kRawRealDf3}}},
    {"NpyRealsNeedARange", {{"f.npy", Npy("<f4", false, {2, 3}, kRawF32)}},
     "$CLI convert f.npy", 1,
     {"voxloom-cli: f.npy: the samples are f32 real values; real values need --range (e.g. "
      "--range auto)"},
     {{"f.npy", Npy("<f4", false, {2, 3}, kRawF32)}}},
    {"NpyEitherMemoryOrderGivesTheSameDf3", {{"c.npy", kNpyC}, {"f.npy", kNpyF}},
     "$CLI convert -q c.npy f.npy", 0, {},
     {{"c.npy", kNpyC}, {"f.npy", kNpyF}, {"c.df3", AsymmetricDf3()}, {"f.df3", AsymmetricDf3()}}},
    {"NpyAxesNameTheIndices", {{"c.npy", kNpyXyz}, {"f.npy", kNpyXyzF}},
     "$CLI convert -q --axes xyz c.npy f.npy", 0, {},
     {{"c.npy", kNpyXyz}, {"f.npy", kNpyXyzF}, {"c.df3", AsymmetricDf3()},
      {"f.df3", AsymmetricDf3()}}},
    // Without --axes the array of shape (4, 3, 2) is read as a[z][y][x].
    {"NpyOfOtherAxesWithoutSaying", {{"c.npy", kNpyXyz}}, "$CLI inspect c.npy | head -n 1", 0,
     {}, {{"c.npy", kNpyXyz}}, "c.npy: npy, 2 x 3 x 4 cells of 8 bits\n"},
    {"NpyAxesOfNoOrder", {{"c.npy", kNpyC}}, "$CLI convert --axes xyy c.npy", 2,
     Usage("--axes xyy: give x, y and z in the order of the array's indices, e.g. zyx for "
           "a[z][y][x]"),
     {{"c.npy", kNpyC}}},
    {"NpyRefusedWithTheReason",
     kDamagedNpys,
     "for f in magic version header dict key dtype object fields shape empty short; do "
     "$CLI convert $f.npy; done; exit 0", 0,
     {"voxloom-cli: magic.npy: the file is not a NumPy array: it does not start with \\x93NUMPY "
      "and a version",
      "voxloom-cli: version.npy: the .npy format version 4.0 is not one of 1.0, 2.0 and 3.0",
      "voxloom-cli: header.npy: the file ends in its header: the header claims 118 bytes after "
      "10; the file has 40",
      "voxloom-cli: dict.npy: the header is not the dictionary of a .npy file: at byte 1 of its "
      "text, a dictionary that starts with { was expected",
      "voxloom-cli: key.npy: the header's key 'x' is not one of descr, fortran_order and shape",
      "voxloom-cli: dtype.npy: the dtype '<c8' is not one of u1, u2, i2, u4, i4, f4 and f8 (in "
      "either byte order)",
      "voxloom-cli: object.npy: the dtype '|O' is an array of Python objects, which holds no "
      "samples",
      "voxloom-cli: fields.npy: the dtype is a structured one, of fields, which holds no single "
      "sample",
      "voxloom-cli: shape.npy: the shape (1, 1, 1, 2) has 4 axes; a volume has 3, or 2 for one "
      "slice",
      "voxloom-cli: empty.npy: the shape (0, 3, 4) holds no cell",
      "voxloom-cli: short.npy: the shape (2, 3, 4) of '|u1' needs 24 bytes after the 128-byte "
      "header; the file has 151"},
     kDamagedNpys},
    {"NpyOfAGridTooLargeForItsLength",
     {{"big.npy", Npy("|u1", false, {65535, 65535, 65535}, std::string(24, '\1'))}},
     "$CLI convert big.npy", 1,
     {"voxloom-cli: big.npy: the shape (65535, 65535, 65535) of '|u1' needs 281462092005375 "
      "bytes after the 128-byte header; the file has 152"},
     {{"big.npy", Npy("|u1", false, {65535, 65535, 65535}, std::string(24, '\1'))}}},
    {"PreviewAndCheckOfNpy", {{"c.npy", kNpyF}},
     "$CLI check c.npy && $CLI preview c.npy -o p.png && head -c 8 p.png > sig && rm p.png", 0, {},
     {{"c.npy", kNpyF}, {"sig", kPngSignature}}, "c.npy: 4 x 3 x 2, 24 values\n"},
    // Image stacks: a folder's PNG and TIFF images in natural order of their names, other
    // files passed over; --stack in the order given; depth from the samples.
    {"FolderOfImagesInNaturalOrder",
     {{"scan/slice10.png", kSliceMarkPng}, {"scan/slice2.png", kSliceLPng},
      {"scan/notes.txt", "scanned on Monday"}, {"scan/._slice1.png", "macOS metadata"},
      {"scan/old/slice0.png", kNarrowSlicePng}},
     "$CLI convert scan", 0, {},
     {{"scan/slice10.png", kSliceMarkPng}, {"scan/slice2.png", kSliceLPng},
      {"scan/notes.txt", "scanned on Monday"}, {"scan/._slice1.png", "macOS metadata"},
      {"scan/old/slice0.png", kNarrowSlicePng}, {"scan.df3", kStackDf3}}},
    // A folder given as ".", "scan/.", "./" or ".." is named by its real name, beside it, as
    // "scan/" is; into -o DIR/ by that name too.
    {"DotFolderNamedByItsRealName", {{"scan/a.png", kSliceLPng}, {"scan/b.png", kSliceMarkPng}},
     "(cd scan && $CLI convert .) && mv scan.df3 dot.df3 && "
     "$CLI convert scan/. && mv scan.df3 scan-dot.df3 && "
     "(cd scan && $CLI convert ./) && mv scan.df3 dot-slash.df3 && "
     "mkdir scan/sub && (cd scan/sub && $CLI convert ..) && rmdir scan/sub && "
     "mv scan.df3 dot-dot.df3 && mkdir o2 && (cd scan && $CLI convert . -o ../o2/)",
     0, {},
     {{"scan/a.png", kSliceLPng}, {"scan/b.png", kSliceMarkPng}, {"dot.df3", kStackDf3},
      {"scan-dot.df3", kStackDf3}, {"dot-slash.df3", kStackDf3}, {"dot-dot.df3", kStackDf3},
      {"o2/scan.df3", kStackDf3}}},
    {"SixteenBitImagesKeepSixteenBits",
     {{"scan/a.png", kSliceL16Png}, {"scan/b.png", kSliceMark16Png}}, "$CLI convert scan/ -o .",
     0, {}, {{"scan/a.png", kSliceL16Png}, {"scan/b.png", kSliceMark16Png}, {"scan.df3", kStack16Df3}}},
    {"StackInTheOrderGiven", {{"a.png", kSliceLPng}, {"b.png", kSliceMarkPng}},
     "$CLI convert --stack b.png a.png && $CLI convert --stack a.png b.png -o s.df3", 0, {},
     {{"a.png", kSliceLPng}, {"b.png", kSliceMarkPng}, {"b.df3", kStackReversedDf3},
      {"s.df3", kStackDf3}}},
    {"StackFlippedBackToImageRows", {{"scan/a.png", kSliceLPng}, {"scan/b.png", kSliceMarkPng}},
     "$CLI convert --flip-y scan", 0, {},
     {{"scan/a.png", kSliceLPng}, {"scan/b.png", kSliceMarkPng},
      {"scan.df3", Bytes({0, 3, 0, 2, 0, 2, 10, 0, 0, 20, 30, 40, 0, 0, 50, 0, 0, 0})}}},
    {"MultiPageTiffIsAStack", {{"pages.tif", kStackTiff}}, "$CLI convert pages.tif", 0, {},
     {{"pages.tif", kStackTiff}, {"pages.df3", kStack16Df3}}},
    {"OneImageIsAStackOfOne", {{"a.png", kSliceLPng}}, "$CLI convert a.png", 0, {},
     {{"a.png", kSliceLPng}, {"a.df3", Bytes({0, 3, 0, 2, 0, 1, 20, 30, 40, 10, 0, 0})}}},
    {"FolderWithoutImages", {{"scan/notes.txt", "none yet"}}, "$CLI convert scan", 1,
     {"voxloom-cli: scan: the folder holds no PNG or TIFF image (.png, .tif, .tiff)"},
     {{"scan/notes.txt", "none yet"}}},
    {"SliceOfAnotherSize", {{"scan/s1.png", kSliceLPng}, {"scan/s2.png", kNarrowSlicePng}},
     "$CLI convert scan", 1,
     {"voxloom-cli: scan: slice 1 (scan/s2.png): 2 x 2 pixels where slice 0 has 3 x 2 pixels"},
     {{"scan/s1.png", kSliceLPng}, {"scan/s2.png", kNarrowSlicePng}}},
    {"SliceOfAnotherDepth", {{"a.png", kSliceLPng}, {"b.png", kSliceMark16Png}},
     "$CLI convert --stack a.png b.png", 1,
     {"voxloom-cli: a.png: slice 1 (b.png): 16-bit samples where slice 0 has 8-bit samples"},
     {{"a.png", kSliceLPng}, {"b.png", kSliceMark16Png}}},
    {"SliceTooLargeToDecode", {{"huge.png", kHugeDimensionsPng}}, "$CLI convert huge.png", 1,
     {"voxloom-cli: huge.png: slice 0: the PNG image is too large to decode: 60000 x 60000 "
      "pixels of 1 sample(s) each, more than 2^30"},
     {{"huge.png", kHugeDimensionsPng}}},
    {"TruncatedSlice", {{"scan/s1.png", kSliceLPng}, {"scan/s2.png", kTruncatedSlicePng}},
     "$CLI convert scan", 1,
     {"voxloom-cli: scan: slice 1 (scan/s2.png): the PNG image ends early: it is truncated"},
     {{"scan/s1.png", kSliceLPng}, {"scan/s2.png", kTruncatedSlicePng}}},
    {"SliceThatIsNoImage", {{"scan/s1.png", kSliceLPng}, {"scan/s2.png", "not a picture"}},
     "$CLI convert scan", 1,
     {"voxloom-cli: scan: slice 1 (scan/s2.png): the file is neither a PNG nor a TIFF image"},
     {{"scan/s1.png", kSliceLPng}, {"scan/s2.png", "not a picture"}}},
    {"ColourImageNeedsAChannel", {{"c.png", kColourPng}}, "$CLI convert c.png", 1,
     {"voxloom-cli: c.png: slice 0: a colour image needs a channel to be read from: r, g, b, a "
      "or luma"},
     {{"c.png", kColourPng}}},
    {"ChannelsOfAColourImage", {{"c.png", kColourPng}},
     "$CLI convert --channel g c.png -o g.df3 && $CLI convert --channel luma c.png -o l.df3", 0,
     {},
     {{"c.png", kColourPng}, {"g.df3", Bytes({0, 1, 0, 1, 0, 1, 100})},
      {"l.df3", Bytes({0, 1, 0, 1, 0, 1, 94})}}},
    {"ChannelTheImageLacks", {{"c.png", kColourPng}}, "$CLI convert --channel a c.png", 1,
     {"voxloom-cli: c.png: slice 0: the image has no alpha channel"}, {{"c.png", kColourPng}}},
    {"ChannelOfNoKind", {{"c.png", kColourPng}}, "$CLI convert --channel red c.png", 2,
     Usage("--channel: red not in {r,g,b,a,luma}"), {{"c.png", kColourPng}}},
    {"RealTiffNeedsARange", {{"f.tif", kRealTiff}}, "$CLI convert f.tif", 1,
     {"voxloom-cli: f.tif: the samples are f32 real values; real values need --range (e.g. "
      "--range auto)"},
     {{"f.tif", kRealTiff}}},
    {"RealTiffThroughItsOwnRange", {{"f.tif", kRealTiff}}, "$CLI convert --range auto f.tif", 0,
     {"voxloom-cli: f.tif: range -1:1"}, {{"f.tif", kRealTiff}, {"f.df3", kRealTiffDf3}}},
    {"FoldersThroughOneRange",
     {{"a/s.png", kSliceL16Png}, {"b/s.png", kSliceMark16Png}},
     "$CLI convert --range auto-all a b -o 'f%d.df3'", 0,
     {"voxloom-cli: range 0:50000 over 2 inputs", Batch(2, 2, 0, 0)},
     {{"a/s.png", kSliceL16Png}, {"b/s.png", kSliceMark16Png},
      {"f0.df3", Bytes({0, 3, 0, 2, 0, 1, 0x66, 0x66, 0x99, 0x99, 0xcc, 0xcc, 0x33, 0x33, 0, 0,
                        0, 0})},
      {"f1.df3", Bytes({0, 3, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff})}}},
    {"StackOfStandardInput", {{"a.png", kSliceLPng}}, "$CLI convert --stack a.png -", 2,
     Usage("--stack reads image files by name: standard input cannot be one"),
     {{"a.png", kSliceLPng}}},
    {"InspectNamesAnImageStack", {{"scan/a.png", kSliceL16Png}},
     "$CLI inspect --json scan | grep -o '\"bits\":16,\"cells\":6,\"file\":\"scan\",\"format\":\"image stack\"'",
     0, {}, {{"scan/a.png", kSliceL16Png}},
     "\"bits\":16,\"cells\":6,\"file\":\"scan\",\"format\":\"image stack\"\n"},
    // OpenVDB files: the density grid, or the grids named, through a range as real values.
    {"VdbDensityThroughARange", {{"smoke.vdb", kSmokeVdb}}, "$CLI convert smoke.vdb --range 0:1",
     0, {}, {{"smoke.vdb", kSmokeVdb}, {"smoke.df3", kSmokeDf3}}, "", Needs::kVdb},
    {"VdbRealsNeedARange", {{"smoke.vdb", kSmokeVdb}}, "$CLI convert smoke.vdb", 1,
     {"voxloom-cli: smoke.vdb: the samples are f32 real values; real values need --range (e.g. "
      "--range auto)"},
     {{"smoke.vdb", kSmokeVdb}}, "", Needs::kVdb},
    {"VdbWithZUp", {{"smoke.vdb", kSmokeVdb}}, "$CLI convert smoke.vdb --range 0:1 --z-up", 0,
     {}, {{"smoke.vdb", kSmokeVdb}, {"smoke.df3", kSmokeZUpDf3}}, "", Needs::kVdb},
    {"VdbInABox", {{"smoke.vdb", kSmokeVdb}},
     "$CLI convert smoke.vdb --range 0:1 --bbox=-1,0,0:0,0,0 -o b.df3", 0, {},
     {{"smoke.vdb", kSmokeVdb}, {"b.df3", Bytes({0, 2, 0, 1, 0, 1, 0, 255})}}, "", Needs::kVdb},
    {"VdbGridsEachToTheirOwnFile", {{"fire.vdb", kFireVdb}},
     "mkdir out && $CLI convert fire.vdb --grid flame --grid density --range 0:1 -o out/", 0,
     {"voxloom-cli: 2 inputs: 2 converted, 0 failed, 0 skipped"},
     {{"fire.vdb", kFireVdb}, {"out/fire.density.df3", OneCellDf3(255)},
      {"out/fire.flame.df3", OneCellDf3(128)}}, "", Needs::kVdb},
    // A cache folder of frames into numbered frames per grid, each grid through its own range.
    {"VdbFramesPerGridThroughOneRangeEach", {{"c/f1.vdb", kFireVdb}, {"c/f2.vdb", kFire2Vdb}},
     "mkdir df3 && $CLI convert c/f*.vdb --grid density --grid flame --range auto-all "
     "-o 'df3/s%02d.df3' --start-number 1", 0,
     {"voxloom-cli: range 1:4 over 2 inputs", "voxloom-cli: range 0.5:2 over 2 inputs",
      "voxloom-cli: 4 inputs: 4 converted, 0 failed, 0 skipped"},
     {{"c/f1.vdb", kFireVdb}, {"c/f2.vdb", kFire2Vdb}, {"df3/s01.density.df3", OneCellDf3(0)},
      {"df3/s02.density.df3", OneCellDf3(255)}, {"df3/s01.flame.df3", OneCellDf3(0)},
      {"df3/s02.flame.df3", OneCellDf3(255)}}, "", Needs::kVdb},
    {"VdbVectorByItsComponent", {{"fire.vdb", kFireVdb}},
     "$CLI convert fire.vdb --grid velocity --range 0:5 -o v.df3 || "
     "$CLI convert fire.vdb --grid velocity --component length --range 0:10 -o v.df3", 0,
     {"voxloom-cli: fire.vdb: grid \"velocity\" holds vectors (vec3s): a component must be "
      "chosen"},
     {{"fire.vdb", kFireVdb}, {"v.df3", OneCellDf3(128)}}, "", Needs::kVdb},
    {"VdbOfAGridItHasNot", {{"fire.vdb", kFireVdb}}, "$CLI convert fire.vdb --grid smoke --range 0:1", 1,
     {"voxloom-cli: fire.vdb: the file holds no grid named \"smoke\"; its grids: \"density\", "
      "\"flame\", \"velocity\""},
     {{"fire.vdb", kFireVdb}}, "", Needs::kVdb},
    {"VdbThatIsNot", {{"a.vdb", kCloud}}, "$CLI inspect a.vdb; $CLI convert a.vdb --range 0:1", 1,
     {"voxloom-cli: a.vdb: not an OpenVDB file", "voxloom-cli: a.vdb: not an OpenVDB file"},
     {{"a.vdb", kCloud}}, "", Needs::kVdb},
    {"VdbCutShort", {{"a.vdb", kFireVdb.substr(0, kFireVdb.size() / 2)}},
     "$CLI convert a.vdb --range 0:1", 1,
     {"voxloom-cli: a.vdb: the OpenVDB file is damaged or cut short (RuntimeError: Expected to "
      "read a 131072-byte chunk, got a 0-byte chunk)"},
     {{"a.vdb", kFireVdb.substr(0, kFireVdb.size() / 2)}}, "", Needs::kVdb},
    {"VdbGridsListed", {{"smoke.vdb", kSmokeVdb}}, "$CLI inspect smoke.vdb", 0, {},
     {{"smoke.vdb", kSmokeVdb}},
     "smoke.vdb: OpenVDB, 1 grid\n"
     "  density: float, 2 active voxels in 0..1 x 0..2 x 0..3 (2 x 3 x 4)\n"
     "    voxel size 0.5 x 0.5 x 0.5, index 0,0,0 at 10,20,30, background 0\n", Needs::kVdb},
    {"VdbGridsListedInJson", {{"smoke.vdb", kSmokeVdb}, {"a.vdb", "x"}},
     "$CLI inspect --json smoke.vdb a.vdb", 1, {"voxloom-cli: a.vdb: not an OpenVDB file"},
     {{"smoke.vdb", kSmokeVdb}, {"a.vdb", "x"}},
     "{\"file\":\"smoke.vdb\",\"format\":\"OpenVDB\",\"grids\":[{\"activeBox\":{\"max\":[1,2,3],"
     "\"min\":[0,0,0]},\"activeVoxels\":2,\"background\":\"0\",\"name\":\"density\","
     "\"origin\":[10.0,20.0,30.0],\"savedAsHalf\":false,\"transform\":[[0.5,0.0,0.0,0.0],"
     "[0.0,0.5,0.0,0.0],[0.0,0.0,0.5,0.0],[10.0,20.0,30.0,1.0]],\"type\":\"float\","
     "\"voxelSize\":[0.5,0.5,0.5]}]}\n"
     "{\"error\":\"not an OpenVDB file\",\"file\":\"a.vdb\",\"format\":\"OpenVDB\"}\n",
     Needs::kVdb},
    {"VdbGridInspectedAsAVolume", {{"fire.vdb", kFireVdb}},
     "$CLI inspect fire.vdb --grid flame --range 0:1 | head -1", 0, {}, {{"fire.vdb", kFireVdb}},
     "fire.vdb: OpenVDB, 1 x 1 x 1 cells of 8 bits\n", Needs::kVdb},
    {"VdbGridOnceExceptToConvert", {{"fire.vdb", kFireVdb}},
     "$CLI check fire.vdb --grid flame --grid density", 2,
     Usage("--grid is given once, except to convert", "voxloom-cli check"),
     {{"fire.vdb", kFireVdb}}},
    {"VdbGridsNotToStandardOutput", {{"fire.vdb", kFireVdb}},
     "$CLI convert fire.vdb --grid flame --grid density -o -", 2,
     Usage("-o -: the df3 files of several grids cannot all go to standard output"),
     {{"fire.vdb", kFireVdb}}},
    {"VdbBoxOfNoForm", {{"fire.vdb", kFireVdb}}, "$CLI convert fire.vdb --bbox 1,2,3", 2,
     Usage("--bbox wants X0,Y0,Z0:X1,Y1,Z1 in whole index coordinates, not \"1,2,3\""),
     {{"fire.vdb", kFireVdb}}},
    {"VdbWithoutOpenVdb", {{"smoke.vdb", "not read"}}, "$CLI convert smoke.vdb --range 0:1", 1,
     {"voxloom-cli: smoke.vdb: this build of voxloom reads no OpenVDB files"},
     {{"smoke.vdb", "not read"}}, "", Needs::kNoVdb},
    {"CheckSaysRealsNeedARange", {{"sim.txt", kSim}}, "$CLI check sim.txt", 1,
     {"voxloom-cli: sim.txt:2:1: \"-1.5\" is not a whole number; real values need --range "
      "(e.g. --range auto)"},
     {{"sim.txt", kSim}}},
    // check, inspect and preview read as convert would with the same --depth and --range.
    {"CheckReadsRealsAsConvertWould", {{"sim.txt", kSim}}, "$CLI check --range auto sim.txt", 0,
     {"voxloom-cli: sim.txt: range -1.5:3"}, {{"sim.txt", kSim}}, "sim.txt: 3 x 2 x 1, 6 values\n"},
    {"CheckAtSixteenBitsSaysWhatIsClamped", {{"big.txt", "2,1,1\n1000,70000\n"}},
     "$CLI check --depth 16 big.txt", 0,
     {"voxloom-cli: big.txt: 1 cell clamped into 0..65535; convert --range keeps their values, "
      "convert --depth 32 those above 65535"},
     {{"big.txt", "2,1,1\n1000,70000\n"}}, "big.txt: 2 x 1 x 1, 2 values\n"},
    {"InspectAtSixteenBitsKeepsTheValues", {{"big.txt", "2,1,1\n1000,70000\n"}},
     "$CLI inspect --depth 16 --json big.txt", 0,
     {"voxloom-cli: big.txt: 1 cell clamped into 0..65535; convert --range keeps their values, "
      "convert --depth 32 those above 65535"},
     {{"big.txt", "2,1,1\n1000,70000\n"}},
     "{\"bits\":16,\"cells\":2,\"file\":\"big.txt\",\"format\":\"voxel text\",\"histogram\":["
     "{\"cells\":1,\"first\":0,\"last\":6553},{\"cells\":0,\"first\":6554,\"last\":13107},"
     "{\"cells\":0,\"first\":13108,\"last\":19660},{\"cells\":0,\"first\":19661,\"last\":26214},"
     "{\"cells\":0,\"first\":26215,\"last\":32767},{\"cells\":0,\"first\":32768,\"last\":39321},"
     "{\"cells\":0,\"first\":39322,\"last\":45875},{\"cells\":0,\"first\":45876,\"last\":52428},"
     "{\"cells\":0,\"first\":52429,\"last\":58982},{\"cells\":1,\"first\":58983,\"last\":65535}],"
     "\"maximum\":65535,\"mean\":33267.5,\"minimum\":1000,\"sizes\":[2,1,1],\"zeroCells\":0,"
     "\"zeroShare\":0.0}\n"},
    {"PreviewThroughARange", {{"sim.txt", kSim}},
     "$CLI preview --range=-2:4 sim.txt -o p.png && head -c 8 p.png > signature && rm p.png", 0,
     {}, {{"sim.txt", kSim}, {"signature", kPngSignature}}},
    {"CheckRefusesOneRangeOverABatch", {{"sim.txt", kSim}}, "$CLI check --range auto-all sim.txt",
     2,
     Usage("--range auto-all finds one range over a batch, which only convert writes; check "
           "takes --range MIN:MAX or auto",
           "voxloom-cli check"),
     {{"sim.txt", kSim}}},
    // floor((v - min) * (2^d - 1) / (max - min) + 0.5) in doubles, at every depth and parser.
    {"ExactHalfAt16Bits", {{"h.txt", "1,1,1\n129.73\n"}},
     "$CLI convert --depth 16 --range=-3:899.564 h.txt", 0, {},
     {{"h.txt", "1,1,1\n129.73\n"}, {"h.df3", Bytes({0, 1, 0, 1, 0, 1, 0x25, 0xA6})}}},
    {"ExactHalvesByTheBlockParser", {{"h.txt", kHalves}},
     "$CLI convert -j 2 --depth 16 --range=-3:899.564 h.txt", 0, {},
     {{"h.txt", kHalves}, {"h.df3", HalvesDf3()}}},
    {"NearHalfAndEndsAt8Bits", {{"h.txt", "3,1,1\n-1,-0.87,0.3\n"}},
     "$CLI convert --range=-1:0.3 h.txt", 0, {},
     {{"h.txt", "3,1,1\n-1,-0.87,0.3\n"}, {"h.df3", Bytes({0, 3, 0, 1, 0, 1, 0, 25, 255})}}},
    {"ExactHalfAndTopAt32Bits", {{"h.txt", "2,1,1\n0.29,0.3\n"}},
     "$CLI convert --depth 32 --range 0:0.3 h.txt", 0, {},
     {{"h.txt", "2,1,1\n0.29,0.3\n"},
      {"h.df3", Bytes({0, 2, 0, 1, 0, 1, 0xF7, 0x77, 0x77, 0x77, 0xFF, 0xFF, 0xFF, 0xFF})}}},
    // Ranges at the ends of what a double holds.
    {"TinyRange", {{"t.txt", kTiny}}, "$CLI convert --depth 16 --range=0:1e-304 t.txt", 0, {},
     {{"t.txt", kTiny},
      {"t.df3", Bytes({0, 4, 0, 1, 0, 1, 0, 0, 0x40, 0, 0x80, 0, 0xFF, 0xFF})}}},
    {"RangeWiderThanTheLargestReal", {{"t.txt", kTiny}},
     "$CLI convert --range=-1e308:1e308 t.txt", 2,
     Usage("--range -1e308:1e308: MIN and MAX lie further apart than the largest real number"),
     {{"t.txt", kTiny}}},
    {"AutoRangeWiderThanTheLargestReal", {{"w.txt", kHuge}}, "$CLI convert --range auto w.txt",
     1,
     {"voxloom-cli: w.txt: range -1e+308:1e+308: MIN and MAX lie further apart than the largest "
      "real number; give --range MIN:MAX"},
     {{"w.txt", kHuge}}},
    {"AutoAllRangeWiderThanTheLargestReal", {{"w.txt", kHuge}, {"t.txt", kTiny}},
     "$CLI convert --range auto-all t.txt w.txt", 1,
     {"voxloom-cli: range -1e+308:1e+308: MIN and MAX lie further apart than the largest real "
      "number; give --range MIN:MAX",
      "voxloom-cli: 2 inputs: 0 converted, 2 failed, 0 skipped"},
     {{"w.txt", kHuge}, {"t.txt", kTiny}}},
    {"RangeWithMinNotBelowMax", {{"sim.txt", kSim}}, "$CLI convert --range 5:5 sim.txt", 2,
     Usage("--range 5:5: MIN must be below MAX"), {{"sim.txt", kSim}}},
    {"RangeOfNoNumbers", {{"sim.txt", kSim}}, "$CLI convert --range=-1:nan sim.txt", 2,
     Usage("--range -1:nan: MIN and MAX must be real numbers"), {{"sim.txt", kSim}}},
    {"RangeOfOneNumber", {{"sim.txt", kSim}}, "$CLI convert --range 0.5 sim.txt", 2,
     Usage("--range wants MIN:MAX, auto or auto-all, not \"0.5\""), {{"sim.txt", kSim}}},
    {"DepthOfNoDf3", {{"sim.txt", kSim}}, "$CLI convert --depth 12 sim.txt", 2,
     Usage("--depth: 12 not in {8,16,32}"), {{"sim.txt", kSim}}},
    {"AutoRangeOfStandardInput", {{"sim.txt", kSim}},
     "$CLI convert --range auto - -o sim.df3 < sim.txt", 2,
     Usage("--range auto reads each input twice; standard input cannot be read twice: save it "
           "to a file first"),
     {{"sim.txt", kSim}}},
    // /dev/stdin on a regular file is read twice from where the shell left it.
    {"AutoRangeOfDevStdinOnAFile", {{"sim.txt", kSim}},
     "$CLI convert --depth 16 --range auto /dev/stdin -o a.df3 < sim.txt && "
     "$CLI convert --depth 16 --range auto-all /dev/stdin -o 'b%d.df3' < sim.txt",
     0,
     {"voxloom-cli: /dev/stdin: range -1.5:3", "voxloom-cli: range -1.5:3 over 1 input"},
     {{"sim.txt", kSim}, {"a.df3", kSimAutoDf3}, {"b0.df3", kSimAutoDf3}}},
    {"AutoRangeOfAPipe", {{"sim.txt", kSim}},
     "mkfifo f.txt && $CLI convert --range auto-all sim.txt f.txt -o 'f%d.df3'; s=$?; rm f.txt; "
     "exit $s",
     2, Usage("--range auto-all reads each input twice; 'f.txt' is not a regular file"),
     {{"sim.txt", kSim}}},
    {"AutoRangeOfAFileReplacedBetweenItsReads", {{"t.txt", kFrame0}, {"new.txt", kFrame1}},
     ReplacedBetweenReads("auto"), 1,
     {"voxloom-cli: t.txt: the file changed between the two reads of --range auto; nothing "
      "written",
      "voxloom-cli: t.txt: range 0:10"},
     {{"t.txt", kFrame1}}},
    {"AutoAllOfAFileReplacedBetweenItsReads", {{"t.txt", kFrame0}, {"new.txt", kFrame1}},
     ReplacedBetweenReads("auto-all"), 1,
     {"voxloom-cli: range 0:10 over 1 input",
      "voxloom-cli: t.txt: the file changed between the two reads of --range auto-all; nothing "
      "written"},
     {{"t.txt", kFrame1}}},
};
// clang-format on

// Fixes what a case needs around its folder, and undoes it.
class Surroundings {
 public:
  // Runs after the given files are written and before the command. What cannot be arranged is put
  // into skip_ and the constructor returns early, so the caller has to look at Skip() before it
  // runs anything. The needs are dealt with one by one, and only those that call for root get as
  // far as the check of the user.
  Surroundings(const CliCase& c, const std::filesystem::path& folder) : folder_(folder) {
    if (c.needs == Needs::kNothing) return;
    // Nothing to prepare: CasesOfThisBuild has already left out the rows of the other setting, so
    // those that arrive here can run. Without this line they would fall through to the check for
    // root and be skipped for an ordinary user.
    if (c.needs == Needs::kVdb || c.needs == Needs::kNoVdb) return;
    if (c.needs == Needs::kSignalsAtOnce) {
      // These cases time a signal against reads and writes under way. Apart from this one kind of
      // build they need nothing arranged, hence the plain return below.
      if (kUnderThreadSanitizer) {
        skip_ = "ThreadSanitizer holds a signal's handler back until the thread that took it "
                "is out of its system call, so other writes may start before the handler runs";
      }
      return;
    }
    // Mounting and changing to another user both call for root. For an ordinary user the case is
    // skipped and not failed, so the rest of the tests stay usable.
    if (geteuid() != 0) {
      // Only kRoot and kReadOnlyMount are left at this point, so one choice between two words
      // covers both. A new need that calls for root would have to be told apart here too.
      skip_ = "needs root, to " + std::string(c.needs == Needs::kRoot
                                                  ? "run voxloom-cli as another user"
                                                  : "mount a read-only tmpfs");
      return;
    }
    if (c.needs == Needs::kRoot) {
      // The build tree may lie where the other user cannot reach (under /root, say).
      std::filesystem::permissions(programFolder_.Path(), std::filesystem::perms(0755));
      // From here on Program() gives the copy, so $CLI in the command is a path that nobody can
      // reach.
      program_ = programFolder_.Path() / "voxloom-cli";
      // The folder belongs to this object alone and is still empty, so the copy meets no file of
      // that name; copy_file would throw if it did.
      std::filesystem::copy_file(VOXLOOM_CLI, program_);
    }
    if (c.needs == Needs::kReadOnlyMount) {
      // The mount point has to exist first, and in the case's folder, since the command writes to
      // ro/ by a relative name.
      std::filesystem::create_directory(folder / "ro");
      // Read-only from the start, so the folder is empty and a write into it fails with "Read-only
      // file system" even for root. The size only bounds what the tmpfs could take.
      if (mount("tmpfs", (folder / "ro").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        // Root may still be refused the mount, in a container for example; the case is then
        // skipped, with mounted_ left false.
        skip_ = "cannot mount a read-only tmpfs here";
        return;
      }
      // Set only after mount has succeeded, so that the destructor does not try to unmount a plain
      // folder.
      mounted_ = true;
    }
  }
  // Has to run while the folder still exists. In the test it does: surroundings is declared after
  // folder and so is destroyed first, on a skip as well. A tmpfs left mounted would keep the
  // folder from being removed.
  ~Surroundings() {
    if (mounted_) umount((folder_ / "ro").c_str());
  }
  // A copy would unmount the same folder again when it is destroyed.
  Surroundings(const Surroundings&) = delete;
  Surroundings& operator=(const Surroundings&) = delete;

  // Why the case cannot run here; empty when it can.
  const std::string& Skip() const { return skip_; }
  // The voxloom-cli to run.
  const std::filesystem::path& Program() const { return program_; }

 private:
  // A copy of the path, kept for the destructor, which needs it to name the mount.
  std::filesystem::path folder_;
  // Holds the copied program of a kRoot case and is made but left empty for the others. As a
  // member it lasts while the command runs.
  TemporaryFolder programFolder_;
  // The built program, at the path the build passes in, unless a kRoot case puts the copy in its
  // place.
  std::filesystem::path program_ = VOXLOOM_CLI;
  std::string skip_;
  bool mounted_ = false;
};

// The fixture holds no state: each case makes its own folder in the test body, so no row can
// depend on what another left behind.
class CliCaseTest : public ::testing::TestWithParam<CliCase> {};

// The order of the steps matters: the files are written first, Surroundings then changes what lies
// around them, the command runs, and the folder is looked at last, before the destructors undo
// everything.
TEST_P(CliCaseTest, ExitStatusMessagesAndFilesLeft) {
  const CliCase& c = GetParam();
  const TemporaryFolder folder;
  // Open to everyone, so that a case run as another user can reach its inputs.
  std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
  for (const auto& [name, bytes] : c.given) {
    // For a plain name the parent is the case's folder itself and nothing happens; for
    // "t/step.1.txt" it makes t, without which the write could not create the file.
    std::filesystem::create_directories((folder.Path() / name).parent_path());
    // Text() builds a large sample here if the row uses one. The bytes go out as they are, zeros
    // included.
    folder.Write(name, bytes.Text());
  }
  const Surroundings surroundings(c, folder.Path());
  // GTEST_SKIP returns from the test, so the command does not run, and the destructors still tidy
  // up.
  if (!surroundings.Skip().empty()) GTEST_SKIP() << surroundings.Skip();

  // surroundings has to stay alive until the comparisons are done, since the mount and the copied
  // program go with it.
  const CliRun run = RunInFolder(c.command, folder.Path(), surroundings.Program());
  // Compared as an optional, so a run that yields no status is unequal to each expected number.
  // EXPECT rather than ASSERT lets the checks below go on: when the status is wrong, the messages
  // are usually what explains it.
  EXPECT_EQ(run.exitStatus, std::optional<int>(c.exitStatus));
  EXPECT_EQ(run.stderrLines, c.stderrLines);
  EXPECT_EQ(run.standardOutput, c.standardOutput);
  // Compares the whole folder, so a temporary file left behind by the program fails the case just
  // as a wrong byte does; rows therefore remove the scratch files of their own commands. Folders
  // without files are not listed in left, as the rows that only mkdir one show.
  EXPECT_EQ(FilesIn(folder.Path()), TextsOf(c.left));
}

// The cases of this build: those of OpenVDB files where it reads them, those of their refusal
// where it does not.
std::vector<CliCase> CasesOfThisBuild() {
  // Rows left out here are not registered as tests at all, so they do not appear as skipped in the
  // report.
  std::vector<CliCase> cases;
  for (const CliCase& c : kCases) {
    // The need that this build cannot meet. The macro is used as a value here and not only in #if,
    // so it has to be defined in each build, as 0 or 1.
    const Needs unbuilt = VOXLOOM_VDB_BUILT ? Needs::kNoVdb : Needs::kVdb;
    // Rows with any other need pass in either build; whether the machine can meet it is left to
    // Surroundings when the case runs.
    if (c.needs != unbuilt) cases.push_back(c);
  }
  return cases;
}

// Each row becomes a test called Cases/CliCaseTest.ExitStatusMessagesAndFilesLeft/ followed by its
// name, by which --gtest_filter can pick a single one. The last argument takes the name from the
// row; without it gtest would number the tests, and a new row in the middle would renumber those
// after it.
INSTANTIATE_TEST_SUITE_P(Cases, CliCaseTest, ::testing::ValuesIn(CasesOfThisBuild()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voxloom::test
