/*
 * Simulates drags onto the main window and checks whether the drag and the drop are accepted and
 * what the window shows afterwards. Each test writes its files to the scratch folder, wraps their
 * addresses in mime data and passes that to DragAndDrop. A load may end in a message box, so the
 * answer to it is registered with the driver before the drop. Refusals are checked after a short
 * wait, since a load started by mistake could show itself late.
 */
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>

#include "tests/window/window_test.h"

namespace voxloom::test {

namespace {

// The caller owns the result. A call such as *Urls(...) inside an argument list is fine, because
// the temporary lives until the whole expression, and with it the drop, is done.
std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

}  // namespace

// Files dropped on the window: one local file loads as the open dialog would load it; anything
// else is refused while it is dragged, and nothing reaches the window under a modal box.
class DropTest : public WindowTest {
  Q_OBJECT

 private slots:
  void DroppedFileLoadsAsChosen();
  void DroppedBrokenFileShowsFailure();
  void RefusesAllButOneLocalFile_data();
  void RefusesAllButOneLocalFile();
  void NoDropUnderAModal_data();
  void NoDropUnderAModal();
};

void DropTest::DroppedFileLoadsAsChosen() {
  const QString path = ScratchPath("cloud.txt");
  WriteBytes(path, ExampleText());

  const DragOutcome outcome = DragAndDrop(&form(), *Urls({QUrl::fromLocalFile(path)}));

  QVERIFY(outcome.enterAccepted);
  QVERIFY(outcome.dropAccepted);
  // Retries for a while, because the load need not be finished when the drop returns.
  QTRY_COMPARE(ShownState(), (QStringList{"cloud.txt", "4", "3", "2"}));
  QCOMPARE(Label("Label2(3)")->toolTip(), path);
  QVERIFY(Button("Command1(1)")->isEnabled());
  // Saving shows that the cells arrived, which the name and size labels alone would not prove.
  SaveThroughShortcut(ScratchPath("cloud.df3"));
  QCOMPARE(ReadBytes(ScratchPath("cloud.df3")), ExampleDf3());
}

void DropTest::DroppedBrokenFileShowsFailure() {
  const QString path = ScratchPath("short.txt");
  const QByteArray example = ExampleText();
  // Cuts the text right after its last comma, so the final value is absent and 23 of 24 remain.
  WriteBytes(path, example.left(example.lastIndexOf(',') + 1));

  MessageSeen message;
  driver().Expect("load failure message", PressOk(&message));
  QVERIFY(DragAndDrop(&form(), *Urls({QUrl::fromLocalFile(path)})).dropAccepted);
  QTRY_VERIFY(driver().Finished());

  QCOMPARE(message.title, QString("voxloom"));
  QCOMPARE(message.text, QString("There was an error in the input file!\nCheck it's formatting."));
  QTRY_COMPARE(ShownState(), (QStringList{"Error!", "4", "3", "2"}));
  QCOMPARE(Label("Label2(3)")->toolTip(),
           QString("line 7, column 9: the file ends after 23 of 24 values"));
  QVERIFY(!Button("Command1(1)")->isEnabled());
}

// The kinds are matched by the if lines of the test; "empty" matches none of them and so leaves
// the mime data blank.
void DropTest::RefusesAllButOneLocalFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("two local files") << "two files";
  QTest::newRow("a web address") << "web";
  QTest::newRow("plain text") << "text";
  QTest::newRow("a folder") << "folder";
  QTest::newRow("no data") << "empty";
}

void DropTest::RefusesAllButOneLocalFile() {
  QFETCH(QString, kind);
  const QString first = ScratchPath("cloud.txt");
  const QString second = ScratchPath("other.txt");
  WriteBytes(first, ExampleText());
  WriteBytes(second, ExampleText());

  auto data = std::make_unique<QMimeData>();
  if (kind == "two files") data = Urls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
  if (kind == "web") data = Urls({QUrl("https://example.org/cloud.txt")});
  // The text is the path of a file that would load, so a refusal must come from the kind of data
  // and not from the file.
  if (kind == "text") data->setText(first);
  if (kind == "folder") data = Urls({QUrl::fromLocalFile(ScratchPath(QString()))});
  const DragOutcome outcome = DragAndDrop(&form(), *data);
  // Gives a load that was wrongly started time to change the window before its state is checked.
  QTest::qWait(100);

  QVERIFY(!outcome.enterAccepted);
  QVERIFY(!outcome.dropAccepted);
  QCOMPARE(ShownState(), (QStringList{"No File Opened", "0", "0", "0"}));
  QVERIFY(!Button("Command1(1)")->isEnabled());
}

void DropTest::NoDropUnderAModal_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("what");
  // The last column is both the name given to the driver and the choice of how the box is closed
  // again.
  QTest::newRow("open dialog") << "Filemnu" << "Loadmnu" << "file dialog";
  QTest::newRow("save dialog") << "Filemnu" << "Savemnu" << "file dialog";
  QTest::newRow("Program Info") << "Aboutmnu" << "Splashmnu" << "message box";
  QTest::newRow("Input file format") << "Aboutmnu" << "Infomnu" << "message box";
}

void DropTest::NoDropUnderAModal() {
  QFETCH(QString, menu);
  QFETCH(QString, action);
  QFETCH(QString, what);
  const QString path = ScratchPath("cloud.txt");
  WriteBytes(path, ExampleText());
  const std::unique_ptr<QMimeData> data = Urls({QUrl::fromLocalFile(path)});

  // Starts as accepted so that the checks at the end fail if the callback never ran.
  DragOutcome outcome{true, true};
  // The drop is tried while the box is open, and the box is closed afterwards. The lambda uses
  // locals by reference, which holds because the test waits for the driver to finish before it
  // returns.
  driver().Expect(what, [&](QWidget* modal) {
    outcome = DragAndDrop(&form(), *data);
    if (what == "file dialog") {
      CancelFileDialog()(modal);
    } else {
      PressOk()(modal);
    }
  });
  ChooseMenuItem(qPrintable(menu), qPrintable(action));
  QTRY_VERIFY(driver().Finished());
  QTest::qWait(100);

  QVERIFY(!outcome.enterAccepted);
  QVERIFY(!outcome.dropAccepted);
  QCOMPARE(ShownState(), (QStringList{"No File Opened", "0", "0", "0"}));
}

}  // namespace voxloom::test

// The moc file has to be included at the end because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(voxloom::test::DropTest)
#include "drop_test.moc"
