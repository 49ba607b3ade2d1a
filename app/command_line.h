#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace voxloom {

// What the command line asks of the program: `voxloom [FILE]`.
struct CommandLine {
  // Set when the program is to end before any window opens: 0 after --help or --version,
  // 2 after a usage error.
  std::optional<int> exitStatus;
  // The full path of the file to load once the window is up; empty when none was given.
  QString file;
};

// How ReadCommandLine takes an option it does not know.
enum class UnknownOptions : bool {
  // As a usage error.
  kAreErrors,
  // As one that Qt may yet take out of the arguments (-style, -platform and the like): the
  // reading then decides nothing beyond --help and --version.
  kMayBeQts,
};

// Reads the program's arguments (the program's name first). --help and --version print to
// standard output; a usage error (an unknown option, more than one FILE) prints a short usage
// to standard error. A relative FILE is taken from the current folder.
//
// The program reads its arguments twice: once before it connects to the window system, with
// unknown options left to Qt, so that --help, --version and usage errors need no display; then
// again once Qt has taken out its own options.
CommandLine ReadCommandLine(const QStringList& arguments,
                            UnknownOptions unknown = UnknownOptions::kAreErrors);

}  // namespace voxloom
