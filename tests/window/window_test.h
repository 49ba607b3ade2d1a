#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "window/form1.h"

class QAction;
class QLabel;
class QMimeData;
class QPushButton;
class QWidget;

namespace voxloom::test {

// Answers the modal dialogs and message boxes a command opens, in the order the test
// expects them. Commands block in exec(), so a timer polls for the active modal widget and
// hands it to the next expected answer. A modal that nothing expects, or one an answer left
// open, is recorded and closed, so a test never hangs on it. A command's progress dialog
// shows or not depending on how fast the machine runs the command, so it is answered only when
// the next expectation is kProgressDialog and is otherwise passed by.
class ModalDriver : public QObject {
 public:
  using Answer = std::function<void(QWidget* modal)>;
  // The name that expects a progress dialog.
  static inline const QString kProgressDialog = QStringLiteral("progress dialog");

  ModalDriver();

  void Expect(const QString& what, Answer answer);
  // Every expected modal was met.
  bool Finished() const { return expected_.empty(); }
  // The unexpected modals met and the expected ones not met, for a failure message.
  QStringList Problems() const;

 private:
  void Poll();

  QTimer poller_;
  std::deque<std::pair<QString, Answer>> expected_;
  QStringList unexpected_;
};

// What a test saw in a file dialog before answering it.
struct FileDialogSeen {
  bool shown = false;
  bool save = false;
  bool native = true;
  bool confirmsOverwrite = true;
  bool acceptsAnyName = false;
  QString defaultSuffix;
  QString title;
  QStringList filterList;
  QString selectedFilter;
  bool waitCursor = false;
};

// What a test saw in a message box before pressing its OK button.
struct MessageSeen {
  bool shown = false;
  bool modal = false;
  QString title;
  QString text;
  int buttonCount = 0;
  bool okButton = false;
  bool buttonHasIcon = false;
  bool hasIcon = true;
  bool waitCursor = false;
};

// Answers a file dialog by typing path into its name field and pressing Return.
ModalDriver::Answer TypeFileName(const QString& path, FileDialogSeen* seen = nullptr);
ModalDriver::Answer CancelFileDialog(FileDialogSeen* seen = nullptr);
// Answers a message box with its OK button.
ModalDriver::Answer PressOk(MessageSeen* seen = nullptr);

// How a drag over a window fared: whether the window took the drag as it entered, and the drop.
struct DragOutcome {
  bool enterAccepted = false;
  bool dropAccepted = false;
};

// Drags data into window and drops it on its centre, delivered as the window system delivers a
// drag, so that modality applies to it as it would on a desktop.
DragOutcome DragAndDrop(QWidget* window, const QMimeData& data);

// Ways to reach a command.
enum class Route {
  kButton,        // a mouse click on the command's button
  kAccessKey,     // Alt and the button's underlined letter
  kShortcut,      // Ctrl and the item's letter
  kMenuClick,     // mouse clicks on the menu and then on the item
  kMenuKeys,      // Alt and the menu's letter, then the item's letter
};

// The window under test, fresh for every test function (and every row of a table), with a
// driver and a scratch folder of its own. A test fails when a modal was unexpected or an
// expected one never came.
class WindowTest : public QObject {
  Q_OBJECT

 protected:
  Form1& form() { return *form_; }
  ModalDriver& driver() { return *driver_; }
  QString ScratchPath(const QString& name) const { return scratch_->filePath(name); }

  QLabel* Label(const char* name) const;
  QPushButton* Button(const char* name) const;
  QAction* Action(const char* name) const;

  // Starts the command behind button (e.g. "Command1(0)"), action ("Loadmnu") and its
  // menu ("Filemnu") by route; an access key acts about 100 ms later.
  void Reach(Route route, const char* button, const char* menu, const char* action);
  void ChooseMenuItem(const char* menu, const char* action);
  // Loads path through the menu's load item, answering the open dialog, and waits for the
  // command to end; a failure message, if any, is answered with OK.
  void LoadThroughMenu(const QString& path, bool expectFailure = false);
  // Saves through Ctrl+S to path, expecting "File Saved!".
  void SaveThroughShortcut(const QString& path);

  // The four texts of Label2, file row first.
  QStringList ShownState() const;

 private slots:
  void initTestCase();
  void init();
  void cleanup();

 private:
  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<Form1> form_;
  std::unique_ptr<ModalDriver> driver_;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// The 4 x 3 x 2 example voxel text and the df3 file it converts to.
QByteArray ExampleText();
QByteArray ExampleDf3();

}  // namespace voxloom::test
