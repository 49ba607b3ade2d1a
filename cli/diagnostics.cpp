/*
 * Builds the lines the program prints about itself and its inputs. ProgramMessage, FileMessage and
 * PlaceMessage fix the three line forms and add the newline; the other functions compose a reason
 * or note and hand it to one of them. ReportErrors turns finished lines into output and an exit
 * status.
 */
#include "cli/diagnostics.h"

#include <cstring>

#include "cli/console.h"
#include "cli/range_option.h"
#include "cli/shown_name.h"

namespace voxloom::cli {

std::string ProgramMessage(std::string_view message) {
  std::string line(kProgramName);
  line.append(": ").append(message).push_back('\n');
  return line;
}

std::string FileMessage(std::string_view file, std::string_view message) {
  std::string line(kProgramName);
  line.append(": ").append(ShownName(file)).append(": ").append(message).push_back('\n');
  return line;
}

std::string PlaceMessage(std::string_view file, std::size_t line, std::size_t column,
                         std::string_view message) {
  std::string text(kProgramName);
  text.append(": ").append(ShownName(file)).append(":").append(std::to_string(line)).append(":");
  text.append(std::to_string(column)).append(": ").append(message).push_back('\n');
  return text;
}

namespace {

// Appends a hint to the reader's reason according to what the refused field looked like, then
// picks the line form. The hint for real numbers is the caller's; the one for blanks is fixed
// here.
std::string FailureMessage(std::string_view file, const LoadResult& result,
                           std::string_view realHint) {
  std::string reason = result.reason;
  switch (result.look) {
    case FieldLook::kOther: break;
    case FieldLook::kRealNumber: reason.append(realHint); break;
    case FieldLook::kBlankSeparated:
      reason.append("; numbers are separated by commas, or by blanks with --separator whitespace");
      break;
  }
  if (result.line == 0) return FileMessage(file, reason);
  return PlaceMessage(file, result.line, result.column, reason);
}

}  // namespace

std::string LoadFailureMessage(std::string_view file, const LoadResult& result) {
  return FailureMessage(file, result, "; real values need --range (e.g. --range auto)");
}

std::string ClampedNote(std::string_view file, const LoadResult& result, CellDepth depth,
                        const std::optional<ValueRange>& range, bool convert) {
  const std::uint64_t cells = result.clampedCells;
  if (cells == 0) return {};
  std::string note = std::to_string(cells) + (cells == 1 ? " cell" : " cells") + " clamped into ";
  // With a range the note stops at the interval, since the advice below is about reads of whole
  // numbers.
  if (range) return FileMessage(file, note + FormatRange(*range));
  const std::string command = convert ? "" : "convert ";
  const std::string most = std::to_string(MaxCellValue(depth));
  // For 3 cells at 8 bits and convert false the note reads "3 cells clamped into 0..255; convert
  // --range keeps their values, convert --depth 16 or 32 those above 255". At 32 bits the part
  // about depth is left out, as there is no deeper df3 to offer.
  note += "0.." + most + "; " + command + "--range keeps their values";
  // A deeper df3 keeps the values above the cell's range, never those below 0.
  if (depth != CellDepth::k32) {
    note += ", " + command + (depth == CellDepth::k8 ? "--depth 16 or 32" : "--depth 32") +
            " those above " + most;
  }
  return FileMessage(file, note);
}

std::string StandardOutputFailureMessage(int error) {
  return ProgramMessage(std::string("cannot write standard output: ") + std::strerror(error));
}

ExitStatus ReportErrors(std::string_view errorLines) {
  // No error text counts as success, so callers can pass their collected lines without testing
  // them first.
  if (errorLines.empty()) return ExitStatus::kSuccess;
  Console(false).Error(errorLines);
  return ExitStatus::kFailure;
}

}  // namespace voxloom::cli
