#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "tests/window/window_test.h"

namespace voxloom::test {

namespace {

// The text a label shows as a reader sees it: its markup rendered when Qt takes it for rich
// text, as it is otherwise.
QString Rendered(const QLabel* label) {
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
  if (!rich) return label->text();
  QTextDocument document;
  document.setHtml(label->text());
  return document.toPlainText();
}

// Hovers over widget until its tool tip shows, and returns the tool tip as rendered.
QString ShownToolTip(QWidget* widget) {
  QToolTip::hideText();
  QHelpEvent hover(QEvent::ToolTip, widget->rect().center(),
                   widget->mapToGlobal(widget->rect().center()));
  QApplication::sendEvent(widget, &hover);
  QLabel* tip = nullptr;
  (void)QTest::qWaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->inherits("QTipLabel") && top->isVisible()) tip = qobject_cast<QLabel*>(top);
    }
    return tip != nullptr;
  });
  const QString shown = tip != nullptr ? Rendered(tip) : QString();
  QToolTip::hideText();
  return shown;
}

}  // namespace

// File names and the reader's excerpts may hold anything, markup included; the window shows
// them character for character.
class MarkupTest : public WindowTest {
  Q_OBJECT

 private slots:
  void NameWithMarkupShownLiterally();
  void FieldWithMarkupShownLiterally();
};

void MarkupTest::NameWithMarkupShownLiterally() {
  const QString path = ScratchPath("<h1>big.txt");
  WriteBytes(path, ExampleText());

  LoadThroughMenu(path);

  QLabel* name = Label("Label2(3)");
  QCOMPARE(name->text(), QString("<h1>big.txt"));
  QCOMPARE(Rendered(name), QString("<h1>big.txt"));
  QCOMPARE(name->toolTip(), path);
  QCOMPARE(ShownToolTip(name), path);
}

void MarkupTest::FieldWithMarkupShownLiterally() {
  const QString path = ScratchPath("broken.txt");
  WriteBytes(path, "1,1,1\n<h1>BIG</h1>\n");

  LoadThroughMenu(path, true);

  QLabel* name = Label("Label2(3)");
  const QString why = "line 2, column 1: \"<h1>BIG</h1>\" is not a whole number";
  QCOMPARE(Rendered(name), QString("Error!"));
  QCOMPARE(name->toolTip(), why);
  QCOMPARE(ShownToolTip(name), why);
}

}  // namespace voxloom::test

QTEST_MAIN(voxloom::test::MarkupTest)
#include "markup_test.moc"
