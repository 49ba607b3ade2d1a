#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace voxloom {

namespace {

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

int UsageError(const QString& problem) {
  const QString name = QCoreApplication::applicationName();
  Print(stderr, QStringLiteral("%1: %2\nUsage: %1 [FILE]\nTry '%1 --help' for more information.\n")
                    .arg(name, problem));
  return 2;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments, UnknownOptions unknown) {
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
  const bool parsed = parser.parse(arguments);
  if (!parsed && unknown == UnknownOptions::kAreErrors) {
    commandLine.exitStatus = UsageError(parser.errorText());
  } else if (parser.isSet(help)) {
    Print(stdout, parser.helpText());
    commandLine.exitStatus = 0;
  } else if (parser.isSet(version)) {
    Print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                      QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    commandLine.exitStatus = 0;
  } else if (!parsed) {
    // Left for the second reading, once the toolkit has taken out the options that are its own.
  } else if (const QStringList files = parser.positionalArguments(); files.size() > 1) {
    commandLine.exitStatus =
        UsageError(QStringLiteral("give at most one FILE, not %1").arg(files.size()));
  } else if (!files.isEmpty()) {
    commandLine.file = QFileInfo(files.first()).absoluteFilePath();
  }
  return commandLine;
}

}  // namespace voxloom
