#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/exit_status.h"
#include "core/text/value_range.h"
#include "core/volume/cell.h"
#include "core/text/voxel_text_reader.h"

namespace voxloom::cli {

inline constexpr std::string_view kProgramName = "voxloom-cli";

// The lines voxloom-cli writes, each ending in a newline, in the GNU form that editors and
// IDEs understand. FILE is the name as the user gave it ("-" for standard input), as ShownName
// shows it.

// "voxloom-cli: MESSAGE"
std::string ProgramMessage(std::string_view message);
// "voxloom-cli: FILE: MESSAGE"
std::string FileMessage(std::string_view file, std::string_view message);
// "voxloom-cli: FILE:LINE:COLUMN: MESSAGE", line and column counted from 1.
std::string PlaceMessage(std::string_view file, std::size_t line, std::size_t column,
                         std::string_view message);

// Why file failed to load, at its place in the text when the reader gives one, with how to
// read it where the refused field shows that: numbers separated by blanks, or real values,
// which every subcommand reads with --range.
std::string LoadFailureMessage(std::string_view file, const LoadResult& result);
// "voxloom-cli: FILE: N cells clamped into MIN:MAX" after a read through range, "...clamped
// into 0..255; --range keeps their values, --depth 16 or 32 those above 255" after a read of
// whole numbers at depth (with "convert" before the options where the command is another);
// empty when the read clamped no cell.
std::string ClampedNote(std::string_view file, const LoadResult& result, CellDepth depth,
                        const std::optional<ValueRange>& range, bool convert);

// "voxloom-cli: cannot write standard output: " and the system's text for errno value error.
std::string StandardOutputFailureMessage(int error);

// The end of a command with one outcome: its error lines, if any, on standard error and
// kFailure, else kSuccess.
ExitStatus ReportErrors(std::string_view errorLines);

}  // namespace voxloom::cli
