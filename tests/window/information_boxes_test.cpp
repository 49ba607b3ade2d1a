/*
 * Opens each box of the About menu and compares what it shows with wording spelled out here, then
 * checks the stored texts themselves. The stored texts end each line with a carriage return, while
 * the box is expected to show line feeds, so the two forms are converted before they are compared.
 * The last slot cuts the sample volume out of the input format text, loads it and saves it, which
 * ties the help text to what the reader accepts.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tests/window/window_test.h"
#include "window/message_texts.h"

namespace voxloom::test {

namespace {

// Drops the final CR before splitting, as it would otherwise yield an extra empty line: "a", CR,
// CR, "b", CR gives "a", "" and "b". A text without a final CR gives an empty list, which fails
// the callers' size checks.
QStringList LinesEndingInCr(const QString& text) {
  if (!text.endsWith(QChar(13))) return {};
  return text.chopped(1).split(QChar(13));
}

}  // namespace

// The two boxes of the About menu and the texts they show.
class InformationBoxesTest : public WindowTest {
  Q_OBJECT

 private slots:
  void BoxShowsItsText_data();
  void BoxShowsItsText();
  void TextsAreLinesEndingInCr_data();
  void TextsAreLinesEndingInCr();
  void ExampleInInputFormatLoads();
};

void InformationBoxesTest::BoxShowsItsText_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("firstLine");
  // The expected text is written out rather than taken from ProgramInfoText(), so a change to the
  // stored wording fails here until both are edited.
  QTest::newRow("Program Info") << "Splashmnu" << "Voxloom"
                                << QString("Voxloom\r"
                                           "\r"
                                           "A small program that will write df3 files\r"
                                           "(POV-Ray media density files) from data\r"
                                           "contained in a delimited text file.\r"
                                           "See About...Input file format for more\r"
                                           "information regarding input specifics.\r"
                                           "\r")
                                << "Voxloom";
  QTest::newRow("Input file format")
      << "Infomnu" << "File Input Format"
      << QString("Voxloom File Input Information\r"
                 "\r"
                 "Voxloom requires input data from a comma delimited ASCII file.\r"
                 "The default extention for this file is txt, but any file can be\r"
                 "opened. The first three numbers in the input file must contain the\r"
                 "number of bins (referred to as voxels in the POV-Ray documentation)\r"
                 "for the x, y, and z axes. These dimensions must be positive integers.\r"
                 "After this, integer data ranging from 0 to 255, in order of\r"
                 "increasing x, y and z follow. Below is an example of a 4x3x2 input file.\r"
                 "\r"
                 "4,3,2\r"
                 "0,100,100,0\r"
                 "50,255,255,50\r"
                 "0,100,100,0\r"
                 "0,50,50,0\r"
                 "25,100,100,25\r"
                 "0,25,25,0\r"
                 "\r"
                 "Common errors include not delimiting properly, not including enough\r"
                 "data, or incorrectly assigning the axis sizes.\r")
      << "Voxloom File Input Information";
}

void InformationBoxesTest::BoxShowsItsText() {
  QFETCH(QString, action);
  QFETCH(QString, title);
  QFETCH(QString, text);
  QFETCH(QString, firstLine);
  // Taken before the box opens, to show afterwards that reading it changed nothing in the window.
  const QStringList before = ShownState();

  // PressOk keeps a pointer to message and fills it while the box is up, so its fields mean
  // something only after the driver has finished.
  MessageSeen message;
  driver().Expect(title, PressOk(&message));
  ChooseMenuItem("Aboutmnu", qPrintable(action));
  QTRY_VERIFY(driver().Finished());

  QVERIFY(message.modal);
  QCOMPARE(message.title, title);
  // replace() works in place, so it is applied to a copy.
  QCOMPARE(message.text, QString(text).replace(QChar(13), QChar(10)));
  QVERIFY(message.text.startsWith(firstLine + QChar(10)));
  QCOMPARE(message.buttonCount, 1);
  QVERIFY(message.okButton);
  QVERIFY(!message.buttonHasIcon);
  QVERIFY(!message.hasIcon);
  QCOMPARE(ShownState(), before);
  QVERIFY(!Button("Command1(1)")->isEnabled());
}

void InformationBoxesTest::TextsAreLinesEndingInCr_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("lineCount");
  QTest::addColumn<QList<int>>("emptyLines");
  QTest::newRow("Input file format") << InputFormatText() << 20 << QList<int>{2, 10, 18};
  QTest::newRow("Program Info") << ProgramInfoText() << 8 << QList<int>{2, 8};
}

void InformationBoxesTest::TextsAreLinesEndingInCr() {
  QFETCH(QString, text);
  QFETCH(int, lineCount);
  QFETCH(QList<int>, emptyLines);

  QVERIFY(!text.contains(QChar(10)));
  const QStringList lines = LinesEndingInCr(text);
  // This check must precede the loop, which indexes lines up to lineCount.
  QCOMPARE(lines.size(), lineCount);
  for (int number = 1; number <= lineCount; ++number) {
    // Works in both directions: a listed line must be empty, and an unlisted one must hold text.
    QCOMPARE(lines[number - 1].isEmpty(), emptyLines.contains(number));
  }
}

void InformationBoxesTest::ExampleInInputFormatLoads() {
  const QStringList lines = LinesEndingInCr(InputFormatText());
  // The sample ends at index 16, so at least 17 lines are needed.
  QVERIFY(lines.size() >= 17);
  QVERIFY(lines[3].contains("default extention"));
  const QString path = ScratchPath("example.txt");
  WriteBytes(path, lines.mid(10, 7).join(QChar(10)).toLatin1());

  LoadThroughMenu(path);
  // The state lists the file name first, then the x, y and z dimensions.
  QCOMPARE(ShownState(), (QStringList{"example.txt", "4", "3", "2"}));
  SaveThroughShortcut(ScratchPath("example.df3"));
  QCOMPARE(ReadBytes(ScratchPath("example.df3")), ExampleDf3());
}

}  // namespace voxloom::test

// Supplies main() with a QApplication, which the widgets need.
QTEST_MAIN(voxloom::test::InformationBoxesTest)
#include "information_boxes_test.moc"
