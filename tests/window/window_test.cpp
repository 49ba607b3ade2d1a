/*
 * Drives a Form1 through simulated input, for tests that derive from WindowTest. A command blocks
 * in its dialog's exec, so answers are queued with Expect beforehand; the timer of ModalDriver
 * then fires inside that nested event loop, and Poll hands the open modal to the answer at the
 * front. init builds the folder, window and driver afresh, and cleanup turns whatever the driver
 * lists as a problem into a test failure. A check that fails inside a helper marks the test as
 * failed but returns from that helper alone, so its caller carries on.
 */
#include "tests/window/window_test.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include "tests/support/example_volume.h"
#include "window/application_font.h"
#include "window/progress_dialog.h"

namespace voxloom::test {

namespace {

// A modal waits about this long for its answer, and the driver pauses as long again after each
// one.
constexpr int kPollMilliseconds = 10;

// A message box titled voxloom gives QMessageBox "voxloom": and then its text.
QString Describe(const QWidget* modal) {
  QString what = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"") +
                 modal->windowTitle() + QLatin1Char('"');
  if (const auto* box = qobject_cast<const QMessageBox*>(modal)) {
    what += QStringLiteral(": ") + box->text();
  }
  return what;
}

// reject ends a dialog's exec as Cancel would, so the command behind it can go on.
void Close(QWidget* modal) {
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
}

// Must run before the answer closes the dialog. The two options tested are worded as negatives, so
// they are inverted here.
void Record(QFileDialog* dialog, FileDialogSeen* seen) {
  if (seen == nullptr) return;
  seen->shown = true;
  seen->save = dialog->acceptMode() == QFileDialog::AcceptSave;
  seen->native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
  seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
  seen->acceptsAnyName = dialog->fileMode() == QFileDialog::AnyFile;
  seen->defaultSuffix = dialog->defaultSuffix();
  seen->title = dialog->windowTitle();
  // This is the object name inside Qt's own dialog widget; if the combo box is not found,
  // filterList and selectedFilter stay as they were.
  if (const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < types->count(); ++i) seen->filterList << types->itemText(i);
    seen->selectedFilter = types->currentText();
  }
  seen->waitCursor = QGuiApplication::overrideCursor() != nullptr;
}

}  // namespace

ModalDriver::ModalDriver() {
  connect(&poller_, &QTimer::timeout, this, &ModalDriver::Poll);
  poller_.start(kPollMilliseconds);
}

// what is text for Problems, but Poll also compares it with kProgressDialog, so a progress dialog
// must be expected under exactly that name.
void ModalDriver::Expect(const QString& what, Answer answer) {
  expected_.emplace_back(what, std::move(answer));
}

QStringList ModalDriver::Problems() const {
  QStringList problems;
  for (const QString& modal : unexpected_) problems << QStringLiteral("unexpected ") + modal;
  for (const auto& [what, answer] : expected_) problems << QStringLiteral("never shown: ") + what;
  return problems;
}

void ModalDriver::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // With "save dialog" next in the queue, a progress dialog is left alone and the expectation
  // stays; with kProgressDialog next, it goes on to the answer.
  if (qobject_cast<ProgressDialog*>(modal) != nullptr &&
      (expected_.empty() || expected_.front().first != kProgressDialog)) {
    return;
  }
  // An answer may run a nested event loop; this poll must not start again inside it.
  poller_.stop();
  if (expected_.empty()) {
    unexpected_ << Describe(modal);
    Close(modal);
  } else {
    // Taken off the queue before it runs, so an answer that calls Expect or Finished sees just
    // what is still to come.
    const Answer answer = std::move(expected_.front().second);
    expected_.pop_front();
    answer(modal);
  }
  // A modal that the answer left open is met again on a later tick, where it uses up the next
  // expectation or, with none left, is closed as unexpected.
  poller_.start(kPollMilliseconds);
}

// window must have been shown, or it has no handle to send the events to. The drop is sent even if
// the drag was refused on entering, so both results are filled in.
DragOutcome DragAndDrop(QWidget* window, const QMimeData& data) {
  QWindow* handle = window->windowHandle();
  const QPoint centre = window->rect().center();
  DragOutcome outcome;
  outcome.enterAccepted = QWindowSystemInterface::handleDrag(handle, &data, centre, Qt::CopyAction,
                                                             Qt::LeftButton, Qt::NoModifier)
                              .isAccepted();
  outcome.dropAccepted = QWindowSystemInterface::handleDrop(handle, &data, centre, Qt::CopyAction,
                                                            Qt::LeftButton, Qt::NoModifier)
                             .isAccepted();
  return outcome;
}

// path is copied into the answer, but seen is kept as a pointer and must stay valid until the
// answer has run. A modal of another type is left open for the driver to deal with.
ModalDriver::Answer TypeFileName(const QString& path, FileDialogSeen* seen) {
  return [path, seen](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return;
    Record(dialog, seen);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) return;
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
  };
}

ModalDriver::Answer CancelFileDialog(FileDialogSeen* seen) {
  return [seen](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return;
    Record(dialog, seen);
    dialog->reject();
  };
}

ModalDriver::Answer PressOk(MessageSeen* seen) {
  return [seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    // Null if the box has no OK button; the box is then recorded and left open.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (seen != nullptr) {
      seen->shown = true;
      seen->modal = box->isModal();
      seen->title = box->windowTitle();
      seen->text = box->text();
      seen->buttonCount = static_cast<int>(box->buttons().size());
      seen->okButton = ok != nullptr;
      seen->buttonHasIcon = ok != nullptr && !ok->icon().isNull();
      // The icon may be a standard one or a pixmap set directly; either counts.
      seen->hasIcon = box->icon() != QMessageBox::NoIcon || !box->iconPixmap().isNull();
      seen->waitCursor = QGuiApplication::overrideCursor() != nullptr;
    }
    if (ok != nullptr) QTest::mouseClick(ok, Qt::LeftButton);
  };
}

void WindowTest::initTestCase() {
  // Qt's file dialog keeps its history in the user's settings; keep the tests out of them.
  QStandardPaths::setTestModeEnabled(true);
  // As the program does before it creates the window.
  SetApplicationFont();
}

// The driver comes last, so it starts polling once the window is active. Simulated shortcuts need
// that active window.
void WindowTest::init() {
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  form_ = std::make_unique<Form1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  driver_ = std::make_unique<ModalDriver>();
}

// The problems are copied out before the driver goes, and the check comes last because a failed
// QVERIFY2 returns at once and would skip the resets. The window goes before the scratch folder it
// may have loaded from.
void WindowTest::cleanup() {
  const QStringList problems = driver_->Problems();
  driver_.reset();
  form_.reset();
  scratch_.reset();
  QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// Null if the window has no label with that object name.
QLabel* WindowTest::Label(const char* name) const {
  return form_->findChild<QLabel*>(QLatin1String(name));
}

QPushButton* WindowTest::Button(const char* name) const {
  return form_->findChild<QPushButton*>(QLatin1String(name));
}

QAction* WindowTest::Action(const char* name) const {
  return form_->findChild<QAction*>(QLatin1String(name));
}

void WindowTest::ChooseMenuItem(const char* menu, const char* action) {
  auto* popup = form_->findChild<QMenu*>(QLatin1String(menu));
  QAction* item = Action(action);
  QVERIFY(popup != nullptr && item != nullptr);
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QMenuBar* bar = form_->menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(popup->menuAction()).center());
  QTRY_VERIFY(popup->isVisible());
  // A command that opens a dialog blocks inside this click, so its expectations must already be
  // queued.
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
}

void WindowTest::Reach(Route route, const char* button, const char* menu, const char* action) {
  // After a dialog closes, the window is active again only once the platform says so.
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QPushButton* target = Button(button);
  QAction* item = Action(action);
  // Both must exist whatever the route, though no route uses both.
  QVERIFY(target != nullptr && item != nullptr);
  switch (route) {
    case Route::kButton:
      QTest::mouseClick(target, Qt::LeftButton);
      break;
    case Route::kAccessKey:
      // mnemonic turns a text such as "&Save" into Alt+S; key() drops the modifier, so Alt is
      // passed separately.
      QTest::keyClick(form_.get(), QKeySequence::mnemonic(target->text())[0].key(),
                      Qt::AltModifier);
      break;
    case Route::kShortcut:
      QTest::keySequence(form_.get(), item->shortcut());
      break;
    case Route::kMenuClick:
      ChooseMenuItem(menu, action);
      break;
    case Route::kMenuKeys: {
      auto* popup = form_->findChild<QMenu*>(QLatin1String(menu));
      QVERIFY(popup != nullptr);
      QTest::keyClick(form_.get(), QKeySequence::mnemonic(popup->title())[0].key(),
                      Qt::AltModifier);
      QTRY_VERIFY(popup->isVisible());
      // In an open menu the item's letter works without Alt.
      QTest::keyClick(popup, QKeySequence::mnemonic(item->text())[0].key());
      break;
    }
  }
}

// With expectFailure the queue holds two answers, used in order. Without it, a failure message
// counts as unexpected and fails the test in cleanup.
void WindowTest::LoadThroughMenu(const QString& path, bool expectFailure) {
  driver().Expect(QStringLiteral("open dialog"), TypeFileName(path));
  if (expectFailure) driver().Expect(QStringLiteral("load failure message"), PressOk());
  ChooseMenuItem("Filemnu", "Loadmnu");
  QTRY_VERIFY(driver().Finished());
}

// "File Saved!" is a name for the problem list here; the text of the box is not compared. The
// shortcut route ignores the menu name, but Reach still requires the button to exist.
void WindowTest::SaveThroughShortcut(const QString& path) {
  driver().Expect(QStringLiteral("save dialog"), TypeFileName(path));
  driver().Expect(QStringLiteral("File Saved!"), PressOk());
  Reach(Route::kShortcut, "Command1(1)", "Filemnu", "Savemnu");
  QTRY_VERIFY(driver().Finished());
}

// For the example text loaded from cloud.txt this gives cloud.txt, 4, 3, 2.
QStringList WindowTest::ShownState() const {
  QStringList state;
  for (const char* name : {"Label2(3)", "Label2(0)", "Label2(1)", "Label2(2)"}) {
    state << Label(name)->text();
  }
  return state;
}

// Empty both for an empty file and for one that cannot be opened.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Replaces old content. The file is closed as the function returns, so the bytes can be read right
// after the call.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ExampleText() {
  return QByteArray::fromStdString(kExampleText);
}

// The size is passed explicitly, so a zero byte in the data does not end the array early.
QByteArray ExampleDf3() {
  return QByteArray(reinterpret_cast<const char*>(kExampleDf3.data()),
                    static_cast<qsizetype>(kExampleDf3.size()));
}

}  // namespace voxloom::test
