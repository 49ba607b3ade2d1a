#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpa/qwindowsysteminterface.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include "core/process/broken_pipe_signal.h"
#include "core/process/file_size_signal.h"
#include "tests/window/window_test.h"
#include "window/application_font.h"
#include "window/form1.h"
#include "window/progress_dialog.h"

namespace voxloom::test {

namespace {

using namespace std::chrono_literals;

// Writes data into a FIFO in pieces, one every interval, from a thread of its own, once a
// reader has opened it; gives up when no reader comes or when it is destroyed.
class SlowFifoWriter {
 public:
  SlowFifoWriter(const QString& path, QByteArray data, int pieces,
                 std::chrono::milliseconds interval)
      : thread_([this, path = QFile::encodeName(path), data = std::move(data), pieces, interval] {
          Write(path, data, pieces, interval);
        }) {}
  ~SlowFifoWriter() {
    stop_ = true;
    thread_.join();
  }
  SlowFifoWriter(const SlowFifoWriter&) = delete;
  SlowFifoWriter& operator=(const SlowFifoWriter&) = delete;

 private:
  void Write(const QByteArray& path, const QByteArray& data, int pieces,
             std::chrono::milliseconds interval) {
    // A reader that stops early must not end the test process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Opening for writing without blocking fails until a reader is there.
    int fd = -1;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (fd < 0 && !stop_ && std::chrono::steady_clock::now() < deadline) {
      fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(10ms);
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const qsizetype piece = data.size() / pieces + 1;
    for (qsizetype at = 0; at < data.size() && !stop_; at += piece) {
      const QByteArray part = data.mid(at, piece);
      if (::write(fd, part.constData(), static_cast<size_t>(part.size())) != part.size()) break;
      std::this_thread::sleep_for(interval);
    }
    ::close(fd);
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A volume of 100 x 100 x 100 cells, four megabytes of text: four buffers of the reader.
QByteArray LargeText(bool complete) {
  QByteArray text = "100,100,100\n";
  const int values = complete ? 1000000 : 999999;
  text.reserve(text.size() + 4 * values);
  for (int i = 0; i < values; ++i) text += "128\n";
  return text;
}

// What the test saw of the progress dialog while it was up.
struct ProgressSeen {
  bool shown = false;
  QString title;
  bool modal = false;
  qsizetype buttons = -1;
  int barMaximum = -1;
  QStringList counts;
  bool waitCursor = false;
  int windowPaints = 0;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

bool ProgressDialogShown() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<ProgressDialog*>(top) != nullptr && top->isVisible()) return true;
  }
  return false;
}

// The bytes a count such as "1,048,576 bytes read" gives, or -1.
qint64 BytesIn(const QString& count) {
  const QRegularExpressionMatch match =
      QRegularExpression("^([0-9.,\\s]+) bytes read$").match(count);
  if (!match.hasMatch()) return -1;
  QString digits = match.captured(1);
  digits.remove(QRegularExpression("[^0-9]"));
  return digits.toLongLong();
}

// Keys go to the active window, which a dialog becomes only once the platform says so.
void PressQuit(QWidget* target) {
  (void)QTest::qWaitForWindowActive(target);
  QTest::keySequence(target, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void PressCloseBox(QWidget* target) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
      target->windowHandle());
}

// The program as a child of the test: the window with a long command that never ends, ended
// the way how names. Returns the program's exit status.
int RunEndingChild(int argc, char** argv) {
  QApplication app(argc, argv);
  SetApplicationFont();
  const QString how = QString::fromLocal8Bit(argv[2]);
  const QString fifo = QString::fromLocal8Bit(argv[3]);
  Form1 form;
  form.show();
  if (!QTest::qWaitForWindowActive(&form)) return 3;
  const auto end = how.contains("Ctrl+Q") ? PressQuit : PressCloseBox;

  ModalDriver driver;
  if (how.contains("save")) {
    driver.Expect("save dialog", TypeFileName(fifo));
    driver.Expect(ModalDriver::kProgressDialog, end);
    QTimer::singleShot(0, &form, [&form] {
      QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_S));
    });
  } else {
    QTimer::singleShot(0, &form, [&form, fifo] { form.LoadChosenFile(fifo); });
    if (how.contains("before")) {
      QTimer::singleShot(200, &form, [&form, end] { end(&form); });
    } else {
      driver.Expect(ModalDriver::kProgressDialog, end);
    }
  }
  return QApplication::exec();
}

// The program as a child of the test, started as the program starts: it loads text, then saves
// to fifo, whose reader stops early. Returns kSavedNothingAndStayed when that save failed with
// no box and the program went on.
constexpr int kSavedNothingAndStayed = 42;

int RunSavingChild(int argc, char** argv) {
  IgnoreFileSizeSignal();
  IgnoreBrokenPipeSignal();
  QApplication app(argc, argv);
  SetApplicationFont();
  const QString text = QString::fromLocal8Bit(argv[2]);
  const QString fifo = QString::fromLocal8Bit(argv[3]);
  Form1 form;
  form.show();
  if (!QTest::qWaitForWindowActive(&form)) return 3;

  ModalDriver driver;
  driver.Expect("save dialog", TypeFileName(fifo));
  QTimer::singleShot(0, &form, [&] {
    form.LoadChosenFile(text);
    // The whole save runs inside the shortcut's handler.
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_S));
    const bool silent = driver.Finished() && driver.Problems().isEmpty();
    QCoreApplication::exit(silent ? kSavedNothingAndStayed : 4);
  });
  return QApplication::exec();
}

}  // namespace

// Loads and saves that take long, or never end: the window goes on painting, a progress dialog
// follows them, and the program can always be ended at once.
class LongCommandsTest : public WindowTest {
  Q_OBJECT

 private slots:
  void SlowFifoShowsProgress_data();
  void SlowFifoShowsProgress();
  void NoOtherCommandDuringALoad();
  void DropQueuedBehindALoadComesTooLate();
  void ProgressOfAKnownTotal();
  void EndsAtOnceDuringCommandThatNeverEnds_data();
  void EndsAtOnceDuringCommandThatNeverEnds();
  void SaveToAFifoWhoseReaderStopsFailsSilently();
};

void LongCommandsTest::SlowFifoShowsProgress_data() {
  QTest::addColumn<bool>("complete");
  QTest::newRow("the whole volume") << true;
  QTest::newRow("one value short") << false;
}

void LongCommandsTest::SlowFifoShowsProgress() {
  QFETCH(bool, complete);
  const QString path = ScratchPath("cloud.txt");
  QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  const QByteArray text = LargeText(complete);
  // About three seconds in all, well beyond the half second before the dialog shows.
  const SlowFifoWriter writer(path, text, 40, 75ms);

  ProgressSeen seen;
  PaintCounter painted(Label("Label2(3)"));
  driver().Expect(ModalDriver::kProgressDialog, [&](QWidget* modal) {
    const QPointer<QWidget> dialog(modal);
    const QPointer<QLabel> count(modal->findChild<QLabel*>("bytesDone"));
    seen.shown = true;
    seen.title = modal->windowTitle();
    seen.modal = modal->isModal();
    seen.buttons = modal->findChildren<QAbstractButton*>().size();
    if (const auto* bar = modal->findChild<QProgressBar*>()) seen.barMaximum = bar->maximum();
    seen.waitCursor = QGuiApplication::overrideCursor() != nullptr;
    const int paintsBefore = painted.paints;
    (void)QTest::qWaitFor(
        [&] {
          if (!dialog || !count) return true;
          if (seen.counts.isEmpty() || seen.counts.last() != count->text()) {
            seen.counts << count->text();
          }
          Label("Label2(3)")->update();
          return !dialog->isVisible();
        },
        30000);
    seen.windowPaints = painted.paints - paintsBefore;
  });
  bool dialogAtMessage = true;
  MessageSeen message;
  if (!complete) {
    driver().Expect("load failure message", [&](QWidget* modal) {
      dialogAtMessage = ProgressDialogShown();
      PressOk(&message)(modal);
    });
  }
  form().LoadChosenFile(path);
  QVERIFY(driver().Finished());

  QVERIFY(seen.shown);
  QCOMPARE(seen.title, QString("voxloom"));
  QVERIFY(seen.modal);
  QCOMPARE(seen.buttons, 0);
  // A FIFO has no size to measure against: a busy bar.
  QCOMPARE(seen.barMaximum, 0);
  QVERIFY(seen.waitCursor);
  QVERIFY2(seen.windowPaints > 0, "the window was not painted during the load");
  QVERIFY2(seen.counts.size() >= 2, qPrintable(seen.counts.join("; ")));
  for (qsizetype i = 1; i < seen.counts.size(); ++i) {
    QVERIFY2(BytesIn(seen.counts[i]) > BytesIn(seen.counts[i - 1]),
             qPrintable(seen.counts.join("; ")));
  }
  QCOMPARE(BytesIn(seen.counts.last()), text.size());
  QVERIFY(!ProgressDialogShown());
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

  if (complete) {
    QCOMPARE(ShownState(), (QStringList{"cloud.txt", "100", "100", "100"}));
    QVERIFY(Button("Command1(1)")->isEnabled());
    SaveThroughShortcut(ScratchPath("cloud.df3"));
    const QByteArray df3 = ReadBytes(ScratchPath("cloud.df3"));
    QCOMPARE(df3.size(), 6 + 1000000);
    QCOMPARE(df3.left(6), QByteArray::fromHex("006400640064"));
    QCOMPARE(df3.count(char(128)), 1000000);
  } else {
    QVERIFY(!dialogAtMessage);
    QVERIFY(!message.waitCursor);
    QCOMPARE(message.text,
             QString("There was an error in the input file!\nCheck it's formatting."));
    QCOMPARE(ShownState(), (QStringList{"Error!", "100", "100", "100"}));
    QCOMPARE(Label("Label2(3)")->toolTip(),
             QString("line 1000001, column 1: the file ends after 999999 of 1000000 values"));
  }
}

void LongCommandsTest::NoOtherCommandDuringALoad() {
  const QString path = ScratchPath("cloud.txt");
  QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  const QString other = ScratchPath("other.txt");
  WriteBytes(other, ExampleText());
  const std::unique_ptr<QMimeData> drop = std::make_unique<QMimeData>();
  drop->setUrls({QUrl::fromLocalFile(other)});
  const QByteArray text = LargeText(true);
  const SlowFifoWriter writer(path, text, 20, 75ms);

  // Every way to start a command, tried before the progress dialog is up and while it is.
  QList<bool> dropsTaken;
  auto tryEveryCommand = [&] {
    QTest::keySequence(&form(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QTest::keySequence(&form(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTest::mouseClick(Button("Command1(0)"), Qt::LeftButton);
    QTest::keyClick(&form(), Qt::Key_L, Qt::AltModifier);
    QTest::keyClick(&form(), Qt::Key_A, Qt::AltModifier);
    dropsTaken << DragAndDrop(&form(), *drop).dropAccepted;
  };
  QTimer::singleShot(100, this, tryEveryCommand);
  driver().Expect(ModalDriver::kProgressDialog, [&](QWidget* modal) {
    const QPointer<QWidget> dialog(modal);
    tryEveryCommand();
    (void)QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 30000);
  });
  form().LoadChosenFile(path);
  // An access key would act about 100 ms later; give a dialog time to appear, if one would.
  QTest::qWait(300);

  QCOMPARE(dropsTaken, (QList<bool>{false, false}));
  QCOMPARE(ShownState(), (QStringList{"cloud.txt", "100", "100", "100"}));
  QVERIFY(Button("Command1(1)")->isEnabled());
}

void LongCommandsTest::DropQueuedBehindALoadComesTooLate() {
  const QString path = ScratchPath("cloud.txt");
  QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  const QString other = ScratchPath("other.txt");
  WriteBytes(other, ExampleText());
  const SlowFifoWriter writer(path, LargeText(true), 10, 75ms);
  QMimeData first;
  first.setUrls({QUrl::fromLocalFile(path)});
  QMimeData second;
  second.setUrls({QUrl::fromLocalFile(other)});

  // Both are taken before either load starts; the first load is under way when the second's
  // turn comes.
  QVERIFY(DragAndDrop(&form(), first).dropAccepted);
  QVERIFY(DragAndDrop(&form(), second).dropAccepted);
  driver().Expect(ModalDriver::kProgressDialog, [](QWidget* modal) {
    const QPointer<QWidget> dialog(modal);
    (void)QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 30000);
  });
  QTRY_VERIFY_WITH_TIMEOUT(driver().Finished(), 30000);
  QTest::qWait(100);

  QCOMPARE(ShownState(), (QStringList{"cloud.txt", "100", "100", "100"}));
  SaveThroughShortcut(ScratchPath("cloud.df3"));
  QCOMPARE(ReadBytes(ScratchPath("cloud.df3")).size(), 6 + 1000000);
}

void LongCommandsTest::ProgressOfAKnownTotal() {
  QLocale::setDefault(QLocale::c());
  ProgressDialog dialog(&form(), {"Loading cloud.txt", true, 4000});
  auto* count = dialog.findChild<QLabel*>("bytesDone");
  auto* bar = dialog.findChild<QProgressBar*>();
  QVERIFY(count != nullptr && bar != nullptr);
  QCOMPARE(count->text(), QString("0 of 4000 bytes read"));

  dialog.ShowBytesDone(1000);

  QCOMPARE(count->text(), QString("1000 of 4000 bytes read"));
  QCOMPARE(static_cast<double>(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()),
           0.25);
  QCOMPARE(dialog.windowTitle(), QString("voxloom"));
  QCOMPARE(dialog.findChild<QLabel*>()->textFormat(), Qt::PlainText);
  QLocale::setDefault(QLocale::system());
}

void LongCommandsTest::EndsAtOnceDuringCommandThatNeverEnds_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("load, Ctrl+Q before the progress dialog") << "load, Ctrl+Q before";
  QTest::newRow("load, close box before the progress dialog") << "load, close box before";
  QTest::newRow("load, Ctrl+Q in the progress dialog") << "load, Ctrl+Q in dialog";
  QTest::newRow("load, the progress dialog's close box") << "load, close box of dialog";
  QTest::newRow("save, Ctrl+Q in the progress dialog") << "save, Ctrl+Q in dialog";
}

void LongCommandsTest::EndsAtOnceDuringCommandThatNeverEnds() {
  QFETCH(QString, how);
  // Nobody ever opens it from the other end.
  const QString fifo = ScratchPath("never.txt");
  QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {"--end-during", how, fifo});
  // Well beyond what ending takes; a program that hangs on the FIFO never ends by itself.
  const bool ended = child.waitForFinished(20000);
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  QVERIFY2(ended, qPrintable(child.readAllStandardError()));
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 0);
}

void LongCommandsTest::SaveToAFifoWhoseReaderStopsFailsSilently() {
  const QString text = ScratchPath("cloud.txt");
  WriteBytes(text, LargeText(true));
  const QString fifo = ScratchPath("cloud.df3");
  QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
  // Opened before the child writes, so that its open does not wait; then a few bytes are read,
  // far fewer than the megabyte written, and the FIFO is closed under the writer.
  const int reader =
      ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  QVERIFY(reader >= 0);

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {"--save-to", text, fifo});
  QByteArray header;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (header.size() < 6 && std::chrono::steady_clock::now() < deadline) {
    char bytes[6];
    const ssize_t got = ::read(reader, bytes, static_cast<size_t>(6 - header.size()));
    if (got > 0) {
      header.append(bytes, got);
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  ::close(reader);
  const bool ended = child.waitForFinished(20000);
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }

  QVERIFY2(ended, qPrintable(child.readAllStandardError()));
  QCOMPARE(header, QByteArray::fromHex("006400640064"));
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), kSavedNothingAndStayed);
}

}  // namespace voxloom::test

// Run with --end-during HOW FIFO, the test binary is the program that a test ends; with
// --save-to TEXT FIFO, the program that saves to a FIFO whose reader stops.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--end-during") == 0) {
    return voxloom::test::RunEndingChild(argc, argv);
  }
  if (argc == 4 && std::strcmp(argv[1], "--save-to") == 0) {
    return voxloom::test::RunSavingChild(argc, argv);
  }
  QApplication app(argc, argv);
  voxloom::test::LongCommandsTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "long_commands_test.moc"
