#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace voxloom {

// What the command line asks of the program: `voxloom [FILE]`.
struct CommandLine {
  // Set when the program is to end before any window opens: 0 after --help or --version,
  // 2 after a usage error, 1 when the answer could not be written or no window system can be
  // had (no DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM or -platform), which Qt would abort on.
  std::optional<int> exitStatus;
  // The full path of the file to load once the window is up; empty when none was given.
  QString file;
};

// Reads the program's arguments (the program's name first). The options that Qt's GUI, its
// widgets and its X11 platform take out for themselves when the application object is made
// (-platform NAME, -style=NAME, -reverse, -display HOST:N and the like, with one dash or two)
// are left out here, so that the reading can come before the program connects to the window
// system: --help, --version and usage errors never need a display. --help and --version print
// to standard output; a usage error (an unknown option, more than one FILE, an option of Qt
// without its value) prints a short usage to standard error. A relative FILE is taken from the
// current folder.
CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace voxloom
