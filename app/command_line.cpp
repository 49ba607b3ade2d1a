#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLatin1String>
#include <QStringView>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace voxloom {

namespace {

// False when the text could not be written (a full disk, a closed pipe).
bool Print(std::FILE* stream, const QString& text) {
  const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
  return std::fflush(stream) == 0 && written;
}

// An option Qt takes out of the arguments, and whether the next argument is its value.
struct ToolkitOption {
  const char* name;
  bool takesValue;
};

constexpr ToolkitOption kToolkitOptions[] = {
    // QGuiApplication
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-geometry", true},
    {"-qwindowtitle", true},
    {"-title", true},
    {"-qwindowicon", true},
    {"-icon", true},
    {"-session", true},
    {"-style", true},
    {"-reverse", false},
    {"-testability", false},
    // QApplication
    {"-stylesheet", true},
    {"-widgetcount", false},
    {"-qdevel", false},
    {"-qdebug", false},
    // The X11 platform
    {"-display", true},
    {"-name", true},
    {"-visual", true},
    {"-nograb", false},
    {"-dograb", false},
};

int UsageError(const QString& problem) {
  const QString name = QCoreApplication::applicationName();
  Print(stderr, QStringLiteral("%1: %2\nUsage: %1 [FILE]\nTry '%1 --help' for more information.\n")
                    .arg(name, problem));
  return 2;
}

// --help or --version on standard output: 0, or 1 with the reason when it could not be written.
int PrintAnswer(const QString& text) {
  if (Print(stdout, text)) return 0;
  const int error = errno != 0 ? errno : EIO;
  Print(stderr, QStringLiteral("%1: cannot write standard output: %2\n")
                    .arg(QCoreApplication::applicationName(), QString::fromLocal8Bit(
                                                                  std::strerror(error))));
  return 1;
}

// True when Qt would find no window system to connect to, and so abort the program.
bool NoPlatform() {
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The arguments as the program gets them once Qt has taken out its own options; or, in
// valueMissing, such an option given last without the value it needs; platformGiven after
// -platform NAME.
struct ProgramArguments {
  QStringList arguments;
  QString valueMissing;
  bool platformGiven = false;
};

ProgramArguments WithoutToolkitOptions(const QStringList& arguments) {
  ProgramArguments left{arguments.mid(0, 1), {}};
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // Qt reads --name as -name, and takes -style=NAME and -stylesheet=FILE as one word.
    QStringView option(arguments[i]);
    if (option.startsWith(u"--")) option = option.sliced(1);
    if (option.startsWith(u"-style=") || option.startsWith(u"-stylesheet=")) continue;
    const auto* known = std::find_if(
        std::begin(kToolkitOptions), std::end(kToolkitOptions),
        [&](const ToolkitOption& toolkit) { return option == QLatin1String(toolkit.name); });
    if (known == std::end(kToolkitOptions)) {
      left.arguments.append(arguments[i]);
    } else if (known->takesValue && ++i == arguments.size()) {
      left.valueMissing = arguments.last();
    } else {
      left.platformGiven = left.platformGiven || option == u"-platform";
    }
  }
  return left;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Converts a comma-delimited text file of voxel densities into a POV-Ray df3 density "
      "file.\nGiven FILE, the window starts with FILE loaded, as if chosen in File > Load "
      "ASCII...;\na file dropped on the window is loaded the same way."));
  // Qt's own help option would also offer --help-all, which only its showHelp() answers, and
  // that ends the process from inside the parse.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("The voxel text file to load."),
                               QStringLiteral("[FILE]"));

  CommandLine commandLine;
  const ProgramArguments left = WithoutToolkitOptions(arguments);
  if (!left.valueMissing.isEmpty()) {
    commandLine.exitStatus =
        UsageError(QStringLiteral("option '%1' needs a value").arg(left.valueMissing));
  } else if (!parser.parse(left.arguments)) {
    commandLine.exitStatus = UsageError(parser.errorText());
  } else if (parser.isSet(help)) {
    commandLine.exitStatus = PrintAnswer(parser.helpText());
  } else if (parser.isSet(version)) {
    commandLine.exitStatus =
        PrintAnswer(QCoreApplication::applicationName() + QLatin1Char(' ') +
                    QCoreApplication::applicationVersion() + QLatin1Char('\n'));
  } else if (const QStringList files = parser.positionalArguments(); files.size() > 1) {
    commandLine.exitStatus =
        UsageError(QStringLiteral("give at most one FILE, not %1").arg(files.size()));
  } else if (!left.platformGiven && NoPlatform()) {
    Print(stderr, QStringLiteral("%1: no display to open the window on: DISPLAY, "
                                 "WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset\n")
                      .arg(QCoreApplication::applicationName()));
    commandLine.exitStatus = 1;
  } else if (!files.isEmpty()) {
    commandLine.file = QFileInfo(files.first()).absoluteFilePath();
  }
  return commandLine;
}

}  // namespace voxloom
