/*
 * Tests what the program makes of its command line, along two paths. The tests that load a file
 * call ReadCommandLine in this process, pass the file it returns to LoadChosenFile on the window
 * from WindowTest, and read the labels back. Others run the built program as a child process and
 * compare its exit status and streams: a table supplies AnswersWithoutWindow with arguments and
 * expected results, and RunProgram turns each row into a Run. EndsWithAReasonInsteadOfQtsAbort
 * starts its own processes, since it needs an empty environment and a redirected standard output.
 */
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_line.h"
#include "tests/window/window_test.h"

namespace voxloom::test {

namespace {

// exitStatus keeps -1 when the program fails to start, crashes or runs out of time, so such a run
// matches neither 0 nor 2, the statuses the table expects.
struct Run {
  int exitStatus = -1;
  QString out;
  QString err;
};

// The program as built, with its runtime folder set so that Qt writes nothing of its own to
// standard error; on the offscreen platform, or on X with no display to connect to, as in a
// terminal without a desktop.
Run RunProgram(const QStringList& arguments, bool display) {
  // Declared before process, so it is destroyed after it: the folder exists for as long as the
  // child may use it.
  const QTemporaryDir runtime;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", display ? "offscreen" : "xcb");
  if (!display) {
    // systemEnvironment copies the variables of the desktop the tests run on, and with these left
    // in, the child could still find a display.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
  }
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(VOXLOOM_PROGRAM, arguments);
  Run run;
  // A program that opened its window instead of ending is killed, and fails the test.
  if (!process.waitForFinished(10000)) {
    process.kill();
    // kill does not wait; this lets the child end before process is destroyed.
    process.waitForFinished();
    return run;
  }
  // After a crash exitCode means nothing, so exitStatus stays at -1.
  if (process.exitStatus() == QProcess::NormalExit) run.exitStatus = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// %1 takes the reason: with "give at most one FILE, not 2" the first line reads "voxloom: give at
// most one FILE, not 2".
const char kUsageError[] =
    "voxloom: %1\n"
    "Usage: voxloom [FILE]\n"
    "Try 'voxloom --help' for more information.\n";

}  // namespace

// `voxloom [FILE]`: the window starts with FILE loaded exactly as if it had been chosen in the
// open dialog; --help, --version and usage errors end the program before any window.
class StartUpTest : public WindowTest {
  Q_OBJECT

 private slots:
  void FileGivenIsLoadedAsChosen();
  void BrokenFileGivenShowsFailure();
  void NoFileGivenLoadsNothing();
  void AnswersWithoutWindow_data();
  void AnswersWithoutWindow();
  void EndsWithAReasonInsteadOfQtsAbort();
};

void StartUpTest::FileGivenIsLoadedAsChosen() {
  WriteBytes(ScratchPath("cloud.txt"), ExampleText());
  const QString before = QDir::currentPath();
  // The relative name must resolve against the scratch folder, so that folder is current while the
  // command line is read.
  QDir::setCurrent(ScratchPath(QString()));
  const CommandLine commandLine = ReadCommandLine({"voxloom", "cloud.txt"});
  // Restored before the first check, because a failed QVERIFY returns at once and would leave the
  // process in a folder that cleanup deletes.
  QDir::setCurrent(before);
  QVERIFY(!commandLine.exitStatus);
  QCOMPARE(commandLine.file, ScratchPath("cloud.txt"));

  // No modal is expected here, so a message box would be closed by the driver and reported in
  // cleanup.
  form().LoadChosenFile(commandLine.file);

  // What the open dialog gives for the same file, and no box.
  QCOMPARE(ShownState(), (QStringList{"cloud.txt", "4", "3", "2"}));
  QCOMPARE(Label("Label2(3)")->toolTip(), ScratchPath("cloud.txt"));
  QVERIFY(Button("Command1(1)")->isEnabled());
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void StartUpTest::BrokenFileGivenShowsFailure() {
  WriteBytes(ScratchPath("frac.txt"), "1,1,1\n1.5\n");
  const CommandLine commandLine = ReadCommandLine({"voxloom", ScratchPath("frac.txt")});
  QCOMPARE(commandLine.file, ScratchPath("frac.txt"));

  MessageSeen message;
  QStringList stateAtMessage;
  // Queued before the load, which blocks while the box is open. The labels are read before PressOk
  // closes it, because the file name gives way to "Error!" afterwards.
  driver().Expect("load failure message", [&](QWidget* modal) {
    stateAtMessage = ShownState();
    PressOk(&message)(modal);
  });
  form().LoadChosenFile(commandLine.file);
  QVERIFY(driver().Finished());

  QCOMPARE(stateAtMessage, (QStringList{"frac.txt", "1", "1", "1"}));
  QCOMPARE(message.title, QString("voxloom"));
  QCOMPARE(message.text, QString("There was an error in the input file!\nCheck it's formatting."));
  QVERIFY(!message.waitCursor);
  QCOMPARE(ShownState(), (QStringList{"Error!", "1", "1", "1"}));
  QCOMPARE(Label("Label2(3)")->toolTip(),
           QString("line 2, column 1: \"1.5\" is not a whole number"));
  QVERIFY(!Button("Command1(1)")->isEnabled());
}

void StartUpTest::NoFileGivenLoadsNothing() {
  const CommandLine commandLine = ReadCommandLine({"voxloom"});
  QVERIFY(!commandLine.exitStatus);
  // QString compares null and empty as equal, so either passes.
  QCOMPARE(commandLine.file, QString());
}

// QtTest calls this first and then runs AnswersWithoutWindow once for each row, with QFETCH
// finding the columns by name. Rows with status 0 expect text on standard output and nothing on
// standard error; rows with status 2 expect the reverse.
void StartUpTest::AnswersWithoutWindow_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<bool>("display");
  QTest::addColumn<int>("exitStatus");
  QTest::addColumn<QString>("out");
  QTest::addColumn<QString>("err");

  // The help names the program by the path it was started with, so %1 is the same VOXLOOM_PROGRAM
  // that RunProgram starts; usage errors say plain voxloom.
  const QString help = QStringLiteral(
      "Usage: %1 [options] [FILE]\n"
      "Converts a comma-delimited text file of voxel densities into a POV-Ray df3 density file.\n"
      "Given FILE, the window starts with FILE loaded, as if chosen in File > Load ASCII...;\n"
      "a file dropped on the window is loaded the same way.\n"
      "\n"
      "Options:\n"
      "  -h, --help     Displays this help.\n"
      "  -v, --version  Displays version information.\n"
      "\n"
      "Arguments:\n"
      "  FILE           The voxel text file to load.\n")
                           .arg(VOXLOOM_PROGRAM);
  // VOXLOOM_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time.
  const QString version = QStringLiteral("voxloom " VOXLOOM_VERSION "\n");
  const QString twoFiles = QString(kUsageError).arg("give at most one FILE, not 2");
  QTest::newRow("--help") << QStringList{"--help"} << true << 0 << help << "";
  QTest::newRow("-h") << QStringList{"-h"} << true << 0 << help << "";
  QTest::newRow("--version") << QStringList{"--version"} << true << 0 << version << "";
  QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << true << 2 << "" << twoFiles;
  QTest::newRow("three files") << QStringList{"a.txt", "b.txt", "c.txt"} << true << 2 << ""
                               << QString(kUsageError).arg("give at most one FILE, not 3");
  QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << true << 2 << ""
                                  << QString(kUsageError).arg("Unknown option 'bogus'.");
  // Qt takes its own options out before the program sees them.
  QTest::newRow("Qt's option, two files")
      << QStringList{"-platform", "offscreen", "a.txt", "b.txt"} << true << 2 << "" << twoFiles;
  // Without a display Qt would abort while creating the application, so these rows need the answer
  // to come before that.
  QTest::newRow("--help, no display") << QStringList{"--help"} << false << 0 << help << "";
  QTest::newRow("--version, no display") << QStringList{"--version"} << false << 0 << version
                                         << "";
  QTest::newRow("two files, no display") << QStringList{"a.txt", "b.txt"} << false << 2 << ""
                                         << twoFiles;
  // Usage errors need no display either, the options that Qt would take out left aside.
  QTest::newRow("unknown option, no display")
      << QStringList{"--bogus"} << false << 2 << ""
      << QString(kUsageError).arg("Unknown option 'bogus'.");
  QTest::newRow("unknown short option, no display")
      << QStringList{"-x"} << false << 2 << "" << QString(kUsageError).arg("Unknown option 'x'.");
  QTest::newRow("Qt's options, unknown option, no display")
      << QStringList{"-style=fusion", "--display", ":99", "-reverse", "--bogus"} << false << 2
      << "" << QString(kUsageError).arg("Unknown option 'bogus'.");
  // -platform takes xcb and --stylesheet takes s.qss, so two of the six arguments count as files;
  // a value mistaken for a file would raise the number in the message to 3 or 4.
  QTest::newRow("Qt's options, two files, no display")
      << QStringList{"-platform", "xcb", "a.txt", "--stylesheet", "s.qss", "b.txt"} << false << 2
      << "" << twoFiles;
  // -platform comes last, so no argument is left to be its value.
  QTest::newRow("Qt's option without its value, no display")
      << QStringList{"a.txt", "-platform"} << false << 2 << ""
      << QString(kUsageError).arg("option '-platform' needs a value");
}

void StartUpTest::AnswersWithoutWindow() {
  QFETCH(QStringList, arguments);
  QFETCH(bool, display);
  QFETCH(int, exitStatus);
  QFETCH(QString, out);
  QFETCH(QString, err);

  const Run run = RunProgram(arguments, display);

  // Compared first: a run that was killed stops here at -1, before its empty output is compared.
  QCOMPARE(run.exitStatus, exitStatus);
  QCOMPARE(run.out, out);
  QCOMPARE(run.err, err);
}

// With no window system at all (an empty environment), and with a full disk for --help, the
// program ends with its reason and status 1 rather than Qt's abort or a silent success.
void StartUpTest::EndsWithAReasonInsteadOfQtsAbort() {
  const struct {
    QStringList arguments;
    // Null leaves standard output with QProcess. Writes to /dev/full fail with "No space left on
    // device", the reason the expected text repeats.
    const char* standardOutput;
    QString err;
  } cases[] = {
      {{"a.txt"}, nullptr,
       "voxloom: no display to open the window on: DISPLAY, WAYLAND_DISPLAY and "
       "QT_QPA_PLATFORM are unset\n"},
      {{}, nullptr,
       "voxloom: no display to open the window on: DISPLAY, WAYLAND_DISPLAY and "
       "QT_QPA_PLATFORM are unset\n"},
      {{"--help"}, "/dev/full", "voxloom: cannot write standard output: No space left on device\n"},
      {{"--version"}, "/dev/full",
       "voxloom: cannot write standard output: No space left on device\n"},
  };
  for (const auto& c : cases) {
    QProcess process;
    // Unlike in RunProgram, the three variables named in the first two reasons are not passed on
    // from the test's own environment.
    process.setProcessEnvironment(QProcessEnvironment());
    // The redirection is applied at start, so it must be set before it. Standard error is still
    // read through QProcess.
    if (c.standardOutput) process.setStandardOutputFile(c.standardOutput);
    process.start(VOXLOOM_PROGRAM, c.arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), c.err);
  }
}

}  // namespace voxloom::test

QTEST_MAIN(voxloom::test::StartUpTest)
#include "start_up_test.moc"
