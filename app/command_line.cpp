#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLatin1String>
#include <QStringView>
#include <algorithm>
#include <cstdio>
#include <iterator>

namespace voxloom {

namespace {

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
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

// The arguments as the program gets them once Qt has taken out its own options; or, in
// valueMissing, such an option given last without the value it needs.
struct ProgramArguments {
  QStringList arguments;
  QString valueMissing;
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
    Print(stdout, parser.helpText());
    commandLine.exitStatus = 0;
  } else if (parser.isSet(version)) {
    Print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                      QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    commandLine.exitStatus = 0;
  } else if (const QStringList files = parser.positionalArguments(); files.size() > 1) {
    commandLine.exitStatus =
        UsageError(QStringLiteral("give at most one FILE, not %1").arg(files.size()));
  } else if (!files.isEmpty()) {
    commandLine.file = QFileInfo(files.first()).absoluteFilePath();
  }
  return commandLine;
}

}  // namespace voxloom
