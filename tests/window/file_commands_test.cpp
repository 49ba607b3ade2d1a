/*
 * Drives loading and saving the way a user would: a test registers the expected dialogs and
 * messages with the driver, in the order they will open, then triggers the command and waits until
 * the driver has finished. After that it compares the labels, the tooltip, the enabled state of
 * the save button and the bytes on disk. Data functions supply the variations, among them the
 * routes by which a command can be reached. The name label shows the file or "Error!", while its
 * tooltip holds the path or the place of the failure.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "tests/window/window_test.h"

// Lets a Route be stored in a QVariant and so in a test data column. The macro has to stand
// outside any namespace, before the first use of the type in a column.
Q_DECLARE_METATYPE(voxloom::test::Route)

namespace voxloom::test {

namespace {

const QString kLoadFailure = QStringLiteral("There was an error in the input file!\nCheck it's formatting.");

// A 2 x 1 x 1 volume loaded before a failure, so that sizes left alone are told apart from
// sizes read from the failing file.
const QByteArray kSmallText = QByteArrayLiteral("2,1,1\n5,6\n");

// Adds one row per way of reaching a command. The letter is used in the row names, so "L" gives
// "Alt+L", "Ctrl+L" and "Alt+F, L"; the route value is what steers the test.
void AddRouteRows(const char* button, const char* action) {
  QTest::newRow("button") << Route::kButton;
  QTest::newRow(qPrintable(QStringLiteral("Alt+%1").arg(button))) << Route::kAccessKey;
  QTest::newRow(qPrintable(QStringLiteral("Ctrl+%1").arg(button))) << Route::kShortcut;
  QTest::newRow(qPrintable(QStringLiteral("File > %1").arg(action))) << Route::kMenuClick;
  QTest::newRow(qPrintable(QStringLiteral("Alt+F, %1").arg(button))) << Route::kMenuKeys;
}

}  // namespace

// Loading and saving through the window: the dialogs, the messages, the shown state and the
// bytes written.
class FileCommandsTest : public WindowTest {
  Q_OBJECT

 private slots:
  void DialogsOfferTheirFileTypes_data();
  void DialogsOfferTheirFileTypes();
  void TypeListShowsMatchingFiles_data();
  void TypeListShowsMatchingFiles();
  void LoadShowsNameAndSizes_data();
  void LoadShowsNameAndSizes();
  void FailedLoadShowsMessageAndError_data();
  void FailedLoadShowsMessageAndError();
  void CancelledOpenChangesNothing();
  void SaveWritesVolume_data();
  void SaveWritesVolume();
  void SaveWritesPathAsTyped_data();
  void SaveWritesPathAsTyped();
  void FailedOrCancelledSaveIsSilent_data();
  void FailedOrCancelledSaveIsSilent();
};

// The order of the types matters: the first one is also expected to be the selected filter.
void FileCommandsTest::DialogsOfferTheirFileTypes_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<bool>("save");
  QTest::addColumn<QStringList>("types");
  QTest::newRow("open") << "Loadmnu" << false
                        << QStringList{"Text Files (*.txt)", "All Files (*.*)"};
  QTest::newRow("save") << "Savemnu" << true << QStringList{"df3 Files (*.df3)"};
}

void FileCommandsTest::DialogsOfferTheirFileTypes() {
  QFETCH(QString, action);
  QFETCH(bool, save);
  QFETCH(QStringList, types);

  FileDialogSeen seen;
  driver().Expect("file dialog", CancelFileDialog(&seen));
  ChooseMenuItem("Filemnu", qPrintable(action));
  QTRY_VERIFY(driver().Finished());

  QCOMPARE(seen.save, save);
  // The dialog must be Qt's own widget, since the tests look inside it for its parts.
  QVERIFY(!seen.native);
  QVERIFY(!seen.confirmsOverwrite);
  QVERIFY(seen.acceptsAnyName);
  // With no default suffix and no limit on names, the path is used as typed; SaveWritesPathAsTyped
  // checks the outcome on disk.
  QCOMPARE(seen.defaultSuffix, QString());
  QCOMPARE(seen.title, save ? QString("Save As") : QString("Open"));
  QCOMPARE(seen.filterList, types);
  QCOMPARE(seen.selectedFilter, types.first());
  QVERIFY(!seen.waitCursor);
}

void FileCommandsTest::TypeListShowsMatchingFiles_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QStringList>("listed");
  // The number is the position of the filter in the dialog's list, not a type code.
  QTest::newRow("Text Files (*.txt)") << 0 << QStringList{"cloud.txt"};
  QTest::newRow("All Files (*.*)") << 1 << QStringList{"cloud.txt", "data.csv", "notes"};
}

void FileCommandsTest::TypeListShowsMatchingFiles() {
  QFETCH(int, type);
  QFETCH(QStringList, listed);
  // One name matches *.txt, one has another extension and one has no dot at all, which "All Files
  // (*.*)" must list as well.
  for (const char* name : {"cloud.txt", "data.csv", "notes"}) WriteBytes(ScratchPath(name), "1");

  QStringList shown;
  driver().Expect("open dialog", [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Qt's own file dialog gives its list this object name; a native dialog would have no such
    // child.
    auto* view = modal->findChild<QListView*>("listView");
    if (dialog == nullptr || view == nullptr) return;
    dialog->setDirectory(ScratchPath(QString()));
    dialog->selectNameFilter(dialog->nameFilters().value(type));
    // The folder is listed on a worker thread; a matching file shows once it is done.
    (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; });
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = model->index(row, 0, view->rootIndex());
      // Disabled rows are left out, because a file model can show names that do not match the
      // filter greyed out rather than hide them.
      if (model->flags(index).testFlag(Qt::ItemIsEnabled)) shown << index.data().toString();
    }
    dialog->reject();
  });
  ChooseMenuItem("Filemnu", "Loadmnu");
  QTRY_VERIFY(driver().Finished());
  // Sorted so that the order in which the view lists the files does not matter; the expected lists
  // are written in sorted order.
  shown.sort();
  QCOMPARE(shown, listed);
}

void FileCommandsTest::LoadShowsNameAndSizes_data() {
  QTest::addColumn<Route>("route");
  AddRouteRows("L", "Load ASCII...");
}

void FileCommandsTest::LoadShowsNameAndSizes() {
  QFETCH(Route, route);
  const QString path = ScratchPath("cloud.txt");
  WriteBytes(path, ExampleText());

  FileDialogSeen dialog;
  driver().Expect("open dialog", TypeFileName(path, &dialog));
  Reach(route, "Command1(0)", "Filemnu", "Loadmnu");
  QTRY_VERIFY(driver().Finished());

  QVERIFY(!dialog.save);
  QCOMPARE(ShownState(), (QStringList{"cloud.txt", "4", "3", "2"}));
  QCOMPARE(Label("Label2(3)")->toolTip(), path);
  QVERIFY(Button("Command1(1)")->isEnabled());
  // A null pointer means that no override cursor is left, so a wait cursor set during the load has
  // been taken back.
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// The sizes column is what the window shows after the failure. Where all three sizes were read,
// they are shown even if refused, as in 0, 3, 2; where the read failed earlier, the 2, 1, 1 of the
// volume loaded before must remain.
void FileCommandsTest::FailedLoadShowsMessageAndError_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QStringList>("sizes");
  QTest::addColumn<QString>("where");

  const QByteArray example = ExampleText();
  QTest::newRow("23 values of 24") << "short.txt" << example.left(example.lastIndexOf(',') + 1)
                                   << QStringList{"4", "3", "2"}
                                   << "line 7, column 9: the file ends after 23 of 24 values";
  QTest::newRow("size 0") << "flat.txt" << QByteArray("0,3,2\n") << QStringList{"0", "3", "2"}
                          << "line 1, column 1: the size 0 is not positive";
  QTest::newRow("negative size") << "neg.txt" << QByteArray("-1,3,2\n1\n")
                                 << QStringList{"-1", "3", "2"}
                                 << "line 1, column 1: the size -1 is not positive";
  // "4,3" has three characters, so the end of the text is reported at column 4.
  QTest::newRow("two sizes only") << "two.txt" << QByteArray("4,3") << QStringList{"2", "1", "1"}
                                  << "line 1, column 4: the file ends after 2 of 3 sizes";
  QTest::newRow("a fraction") << "frac.txt" << QByteArray("1,1,1\n1.5\n")
                              << QStringList{"1", "1", "1"}
                              << "line 2, column 1: \"1.5\" is not a whole number";
  // An empty text means that the test writes no file, so the path leads nowhere.
  QTest::newRow("no such file") << "absent.txt" << QByteArray() << QStringList{"2", "1", "1"}
                                << "the file could not be opened: No such file or directory";
}

void FileCommandsTest::FailedLoadShowsMessageAndError() {
  QFETCH(QString, name);
  QFETCH(QByteArray, text);
  QFETCH(QStringList, sizes);
  QFETCH(QString, where);
  WriteBytes(ScratchPath("small.txt"), kSmallText);
  // This successful load also enables the save button, so that the failure is seen to disable it.
  LoadThroughMenu(ScratchPath("small.txt"));
  const QString path = ScratchPath(name);
  if (!text.isEmpty()) WriteBytes(path, text);

  MessageSeen message;
  QStringList stateAtMessage;
  bool saveEnabledAtMessage = false;
  driver().Expect("open dialog", TypeFileName(path));
  // The state is captured while the message is open, because it differs from the final one: the
  // new name and sizes are already shown and saving is still enabled. "Error!" and the disabled
  // button come after the box is closed.
  driver().Expect("load failure message", [&](QWidget* modal) {
    stateAtMessage = ShownState();
    saveEnabledAtMessage = Button("Command1(1)")->isEnabled();
    PressOk(&message)(modal);
  });
  Reach(Route::kButton, "Command1(0)", "Filemnu", "Loadmnu");
  QTRY_VERIFY(driver().Finished());

  QCOMPARE(stateAtMessage, QStringList{name} + sizes);
  QVERIFY(saveEnabledAtMessage);
  QVERIFY(message.modal);
  QCOMPARE(message.title, QString("voxloom"));
  QCOMPARE(message.text, kLoadFailure);
  QCOMPARE(message.buttonCount, 1);
  QVERIFY(message.okButton);
  QVERIFY(!message.buttonHasIcon);
  QVERIFY(!message.hasIcon);
  QVERIFY(!message.waitCursor);

  QCOMPARE(ShownState(), QStringList{"Error!"} + sizes);
  QCOMPARE(Label("Label2(3)")->toolTip(), where);
  QVERIFY(!Label("Label2(3)")->toolTip().isEmpty());
  QVERIFY(!Button("Command1(1)")->isEnabled());
  // The menu entry stays enabled although the button does not, so a partly read volume can still
  // be saved from the menu.
  QVERIFY(Action("Savemnu")->isEnabled());
}

void FileCommandsTest::CancelledOpenChangesNothing() {
  WriteBytes(ScratchPath("cloud.txt"), ExampleText());
  LoadThroughMenu(ScratchPath("cloud.txt"));
  const QStringList before = ShownState();
  const QString tip = Label("Label2(3)")->toolTip();

  driver().Expect("open dialog", CancelFileDialog());
  Reach(Route::kButton, "Command1(0)", "Filemnu", "Loadmnu");
  QTRY_VERIFY(driver().Finished());

  QCOMPARE(ShownState(), before);
  QCOMPARE(Label("Label2(3)")->toolTip(), tip);
  QVERIFY(Button("Command1(1)")->isEnabled());
  // Saving after the cancelled dialog proves that the volume itself was kept, not just the labels
  // that describe it.
  SaveThroughShortcut(ScratchPath("out.df3"));
  QCOMPARE(ReadBytes(ScratchPath("out.df3")), ExampleDf3());
}

void FileCommandsTest::SaveWritesVolume_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("loadFails");
  QTest::addColumn<Route>("route");
  QTest::addColumn<QByteArray>("df3");

  const QByteArray example = ExampleText();
  const QByteArray df3 = ExampleDf3();
  // With nothing loaded, the file is three two-byte sizes of 0 and no cells, which makes six zero
  // bytes. These rows use the menu because the save button is disabled in that state.
  QTest::newRow("nothing loaded, File > Save") << QByteArray() << false << Route::kMenuClick
                                               << QByteArray(6, '\0');
  QTest::newRow("nothing loaded, Alt+F, S") << QByteArray() << false << Route::kMenuKeys
                                            << QByteArray(6, '\0');
  QTest::newRow("example, button") << example << false << Route::kButton << df3;
  QTest::newRow("example, Alt+S") << example << false << Route::kAccessKey << df3;
  QTest::newRow("example, Ctrl+S") << example << false << Route::kShortcut << df3;
  // After the failed load the sizes are complete and the absent last cell is 0, so the file has
  // its full length and differs from the good one in its last byte at most. The shortcut is used
  // because the button is disabled by then.
  QTest::newRow("23 values of 24, Ctrl+S")
      << example.left(example.lastIndexOf(',') + 1) << true << Route::kShortcut
      << df3.left(df3.size() - 1) + QByteArray(1, '\0');
}

void FileCommandsTest::SaveWritesVolume() {
  QFETCH(QByteArray, text);
  QFETCH(bool, loadFails);
  QFETCH(Route, route);
  QFETCH(QByteArray, df3);
  // An empty text means that nothing is loaded first; loadFails tells the helper to expect the
  // failure message.
  if (!text.isEmpty()) {
    WriteBytes(ScratchPath("in.txt"), text);
    LoadThroughMenu(ScratchPath("in.txt"), loadFails);
  }
  const QStringList before = ShownState();
  const QString path = ScratchPath("out.df3");

  FileDialogSeen dialog;
  MessageSeen message;
  // Two boxes are expected in this order: first the dialog that takes the path, then the message
  // that confirms the save.
  driver().Expect("save dialog", TypeFileName(path, &dialog));
  driver().Expect("File Saved!", PressOk(&message));
  Reach(route, "Command1(1)", "Filemnu", "Savemnu");
  QTRY_VERIFY(driver().Finished());

  QVERIFY(dialog.save);
  QCOMPARE(ReadBytes(path), df3);
  QCOMPARE(message.title, QString("voxloom"));
  QCOMPARE(message.text, QString("File Saved!"));
  QCOMPARE(message.buttonCount, 1);
  QVERIFY(!message.hasIcon);
  QVERIFY(!message.waitCursor);
  // Saving must not change the name, such as to that of the saved file, nor the sizes.
  QCOMPARE(ShownState(), before);
}

void FileCommandsTest::SaveWritesPathAsTyped_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("existing");
  QTest::newRow("no extension") << "cloud" << QByteArray();
  QTest::newRow("other extension") << "cloud.bin" << QByteArray();
  // The example takes 6 + 24 = 30 bytes, so 70 of the old 100 bytes would remain if the file were
  // overwritten without being cut to length.
  QTest::newRow("replaces a longer file") << "cloud.df3" << QByteArray(100, 'x');
}

void FileCommandsTest::SaveWritesPathAsTyped() {
  QFETCH(QString, name);
  QFETCH(QByteArray, existing);
  WriteBytes(ScratchPath("cloud.txt"), ExampleText());
  LoadThroughMenu(ScratchPath("cloud.txt"));
  if (!existing.isEmpty()) WriteBytes(ScratchPath(name), existing);

  SaveThroughShortcut(ScratchPath(name));

  QCOMPARE(ReadBytes(ScratchPath(name)), ExampleDf3());
  // The folder must hold these two files and no third, such as one with an extension added to the
  // typed name. Entries are sorted by name, and each of the tested names comes before "cloud.txt".
  QCOMPARE(QDir(ScratchPath(QString())).entryList(QDir::Files),
           (QStringList{name, "cloud.txt"}));
}

void FileCommandsTest::FailedOrCancelledSaveIsSilent_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("path");

  // 70000 is above the 65535 that a two-byte size can hold. The text has all its values, so the
  // load succeeds and just the save can fail.
  QByteArray wide = "70000,1,1\n";
  for (int i = 0; i < 70000; ++i) wide += "1\n";
  QTest::newRow("size above 65535") << wide << "out.df3";
  // On Linux this device can be opened, but writes to it fail as if the disk were full.
  QTest::newRow("write error") << ExampleText() << "/dev/full";
  // An empty path stands for cancelling the dialog.
  QTest::newRow("cancelled") << ExampleText() << QString();
}

void FileCommandsTest::FailedOrCancelledSaveIsSilent() {
  QFETCH(QByteArray, text);
  QFETCH(QString, path);
  WriteBytes(ScratchPath("in.txt"), text);
  LoadThroughMenu(ScratchPath("in.txt"));
  const QStringList before = ShownState();

  // absoluteFilePath puts "out.df3" into the scratch folder but returns "/dev/full" as it is,
  // because that path is already absolute. No message is registered after the dialog, since these
  // saves should end without one.
  driver().Expect("save dialog", path.isEmpty() ? CancelFileDialog()
                                                : TypeFileName(QDir(ScratchPath(QString()))
                                                                   .absoluteFilePath(path)));
  Reach(Route::kShortcut, "Command1(1)", "Filemnu", "Savemnu");
  QTRY_VERIFY(driver().Finished());

  QCOMPARE(ShownState(), before);
  QVERIFY(Button("Command1(1)")->isEnabled());
  // Neither a refused size nor a cancelled dialog may leave an output file behind, not even an
  // empty one.
  QCOMPARE(QDir(ScratchPath(QString())).entryList(QDir::Files), QStringList{"in.txt"});
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace voxloom::test

// Supplies main, which creates the application object and runs the private slots as tests; a slot
// whose name ends in _data feeds the test of the same name.
QTEST_MAIN(voxloom::test::FileCommandsTest)
#include "file_commands_test.moc"
