/*
 * Checks the window right after start-up against literal tables of places, captions, menu items
 * and shortcuts, then tries out the ways to save and quit. Qt Test calls a slot whose name ends in
 * _data before its partner and runs the partner once per row; QFETCH reads the columns back by
 * name, so names and types must agree in both. Controls are found by object name, and user input
 * goes through Reach(), with driver() answering the dialogs it opens. The save slots rely on the
 * start state, in which Command1(1) is disabled.
 */
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/window/window_test.h"

namespace voxloom::test {

// The window as it starts: its controls, menus, focus and fixed size, and how it ends.
class Form1Test : public WindowTest {
  Q_OBJECT

 private slots:
  void ControlsAtStart_data();
  void ControlsAtStart();
  void ClientAreaIsFixed();
  void CaptionsFitTheirControls();
  void FocusAndTabOrder();
  void Menus_data();
  void Menus();
  void SaveItemWorksWhileButtonDisabled();
  void DisabledSaveButtonIgnoresClickAndAccessKey();
  void EndsAtOnceWithStatusZero_data();
  void EndsAtOnceWithStatusZero();
};

void Form1Test::ControlsAtStart_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<bool>("enabled");

  // Places in logical pixels: twips divided by 15.
  QTest::newRow("Frame1") << "Frame1" << "Loaded Data" << QRect(0, 0, 217, 113) << true;
  // geometry() is measured from the parent widget, so label rows count from the corner of Frame1,
  // not of the window.
  QTest::newRow("Label1(3)") << "Label1(3)" << "File Loaded" << QRect(16, 24, 73, 17) << true;
  QTest::newRow("Label2(3)") << "Label2(3)" << "No File Opened" << QRect(104, 24, 89, 17) << true;
  QTest::newRow("Label1(0)") << "Label1(0)" << "X Dimension" << QRect(16, 48, 73, 17) << true;
  QTest::newRow("Label2(0)") << "Label2(0)" << "0" << QRect(104, 48, 73, 17) << true;
  QTest::newRow("Label1(1)") << "Label1(1)" << "Y Dimension" << QRect(16, 64, 73, 17) << true;
  QTest::newRow("Label2(1)") << "Label2(1)" << "0" << QRect(104, 64, 73, 17) << true;
  QTest::newRow("Label1(2)") << "Label1(2)" << "Z Dimension" << QRect(16, 80, 73, 17) << true;
  QTest::newRow("Label2(2)") << "Label2(2)" << "0" << QRect(104, 80, 73, 17) << true;
  // text() returns the caption with its ampersand, which marks the access key, so the expected
  // string keeps it too.
  QTest::newRow("Command1(0)") << "Command1(0)" << "&Load ASCII..." << QRect(0, 120, 97, 17)
                               << true;
  // This button sets the extent of the client area: 120 + 97 = 217 wide and 120 + 17 = 137 high,
  // the size ClientAreaIsFixed expects.
  QTest::newRow("Command1(1)") << "Command1(1)" << "&Save df3..." << QRect(120, 120, 97, 17)
                               << false;
}

void Form1Test::ControlsAtStart() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QRect, place);
  QFETCH(bool, enabled);

  // The lookup is by plain QWidget so that one body serves every row; the casts below pick the
  // right accessor. A control of another type would leave shown empty and fail the caption check.
  auto* control = form().findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QString shown;
  if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
  if (auto* button = qobject_cast<QPushButton*>(control)) shown = button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(control)) shown = frame->title();
  QCOMPARE(shown, caption);
  QCOMPARE(control->geometry(), place);
  QCOMPARE(control->isEnabled(), enabled);
  // Compares two booleans: labels must sit directly in Frame1 and everything else must not. For
  // the Frame1 row both sides are false.
  QCOMPARE(control->parentWidget() == form().findChild<QWidget*>("Frame1"),
           name.startsWith("Label"));
}

void Form1Test::ClientAreaIsFixed() {
  QCOMPARE(form().windowTitle(), QString("Voxloom"));
  QCOMPARE(form().centralWidget()->size(), QSize(217, 137));
  // The menu bar's height depends on style and font, so it is added at run time: a bar 22 pixels
  // high would give 217 x 159.
  QCOMPARE(form().size(), QSize(217, form().menuBar()->height() + 137));
  QCOMPARE(form().minimumSize(), form().size());
  QCOMPARE(form().maximumSize(), form().size());

  const Qt::WindowFlags flags = form().windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

  // Qt clamps a resize to the minimum and maximum size, so a request for 400 x 300 must leave the
  // size as it was.
  form().resize(400, 300);
  QCOMPARE(form().size(), QSize(217, form().menuBar()->height() + 137));
}

void Form1Test::CaptionsFitTheirControls() {
  // The offscreen screen has 96 dpi, as the layout assumes.
  QCOMPARE(form().logicalDpiX(), 96);
  // findChildren searches recursively, so the labels inside Frame1 are included. A size hint
  // larger than the label means its text would be cut off.
  for (QLabel* label : form().findChildren<QLabel*>()) {
    QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
    QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(label->objectName()));
  }
  for (QPushButton* button : form().findChildren<QPushButton*>()) {
    QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
    // Only the font height is compared here, because a button's size hint also counts the style's
    // margins, which may exceed 17 pixels although the text fits.
    QVERIFY2(button->fontMetrics().height() <= button->height(),
             qPrintable(button->objectName()));
  }
}

void Form1Test::FocusAndTabOrder() {
  QPushButton* load = Button("Command1(0)");
  // focusWidget() is null while no window of the application is active, so this check also needs
  // the window to be active already.
  QCOMPARE(QApplication::focusWidget(), load);
  // The focus chain lists widgets whether or not they are enabled, so the disabled Command1(1)
  // still has its place in it.
  QCOMPARE(load->nextInFocusChain(), Button("Command1(1)"));
  QCOMPARE(Button("Command1(1)")->nextInFocusChain(), form().findChild<QWidget*>("Frame1"));
}

void Form1Test::Menus_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<QStringList>("captions");
  QTest::addColumn<QStringList>("shortcuts");

  // The three lists run in parallel, one entry per action, and an empty caption stands for a
  // separator.
  QTest::newRow("Filemnu") << "Filemnu" << "&File"
                           << QStringList{"Loadmnu", "Savemnu", "sepmnu", "Quitmnu"}
                           << QStringList{"&Load ASCII...", "&Save df3...", "", "&Quit"}
                           << QStringList{"Ctrl+L", "Ctrl+S", "", "Ctrl+Q"};
  QTest::newRow("Aboutmnu") << "Aboutmnu" << "&About"
                            << QStringList{"Splashmnu", "sep2mnu", "Infomnu"}
                            << QStringList{"Program Info", "", "Input file format"}
                            << QStringList{"", "", ""};
}

void Form1Test::Menus() {
  QFETCH(QString, menu);
  QFETCH(QString, title);
  QFETCH(QStringList, items);
  QFETCH(QStringList, captions);
  QFETCH(QStringList, shortcuts);

  auto* popup = form().findChild<QMenu*>(menu);
  QVERIFY(popup != nullptr);
  QCOMPARE(popup->title(), title);
  QVERIFY(form().menuBar()->actions().contains(popup->menuAction()));
  const QList<QAction*> actions = popup->actions();
  QCOMPARE(actions.size(), items.size());
  // Only the length of items is checked against the menu, so captions and shortcuts must be as
  // long as items in every row. A failed QCOMPARE leaves the slot, so the loop cannot run past
  // items.
  for (qsizetype i = 0; i < actions.size(); ++i) {
    QCOMPARE(actions[i]->objectName(), items[i]);
    QCOMPARE(actions[i]->isSeparator(), captions[i].isEmpty());
    QCOMPARE(actions[i]->text(), captions[i]);
    // toString() uses the portable format by default, so "Ctrl+L" compares equal on any platform
    // and in any language.
    QCOMPARE(actions[i]->shortcut().toString(), shortcuts[i]);
    QVERIFY(actions[i]->isEnabled());
  }
}

void Form1Test::SaveItemWorksWhileButtonDisabled() {
  QVERIFY(!Button("Command1(1)")->isEnabled());
  // The two routes through the button itself are left to the next slot. Expect comes before Reach
  // so that the answer is waiting when the dialog opens.
  for (Route route : {Route::kShortcut, Route::kMenuClick, Route::kMenuKeys}) {
    driver().Expect("save dialog", CancelFileDialog());
    Reach(route, "Command1(1)", "Filemnu", "Savemnu");
    QTRY_VERIFY(driver().Finished());
  }
}

void Form1Test::DisabledSaveButtonIgnoresClickAndAccessKey() {
  // No Expect call comes first, as neither route should open a dialog.
  Reach(Route::kButton, "Command1(1)", "Filemnu", "Savemnu");
  Reach(Route::kAccessKey, "Command1(1)", "Filemnu", "Savemnu");
  // An access key would act about 100 ms later; give a dialog time to appear, if one would.
  QTest::qWait(500);
}

void Form1Test::EndsAtOnceWithStatusZero_data() {
  QTest::addColumn<QString>("how");
  // The row name is for the test log, while the value selects the branch in the slot: "File >
  // Quit" carries "menu".
  QTest::newRow("Ctrl+Q") << "Ctrl+Q";
  QTest::newRow("File > Quit") << "menu";
  QTest::newRow("Alt+F, Q") << "keys";
  QTest::newRow("close box") << "close";
}

void Form1Test::EndsAtOnceWithStatusZero() {
  QFETCH(QString, how);
  // The zero timer fires only once exec() is running. Quitting before that would have no effect,
  // and the loop would then go on until the guard ends it.
  QTimer::singleShot(0, this, [this, how] {
    if (how == "Ctrl+Q") Reach(Route::kShortcut, "Command1(0)", "Filemnu", "Quitmnu");
    if (how == "menu") Reach(Route::kMenuClick, "Command1(0)", "Filemnu", "Quitmnu");
    if (how == "keys") Reach(Route::kMenuKeys, "Command1(0)", "Filemnu", "Quitmnu");
    if (how == "close") form().close();
  });
  // Should the event loop not end, this ends it with a status the test rejects.
  QTimer guard;
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  // exec() returns the status given to exit(), so the guard's 1 fails here. The guard is local and
  // dies with the slot, so it cannot fire during a later row.
  QCOMPARE(QApplication::exec(), 0);
}

}  // namespace voxloom::test

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it.
QTEST_MAIN(voxloom::test::Form1Test)
#include "form1_test.moc"
