#include "window/plain_tool_tip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QObject>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace voxloom {

namespace {

// Answers the widget's tool tip events with its text escaped, so that Qt's guess always sees
// rich text that says exactly the plain text.
class PlainToolTip : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QString text = widget->toolTip();
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      // Kept on one line, as Qt shows a plain tool tip; a rich one would be wrapped.
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                         QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
                             QStringLiteral("</p>"),
                         widget);
    }
    return true;
  }
};

}  // namespace

void ShowToolTipAsPlainText(QWidget* widget) {
  widget->installEventFilter(new PlainToolTip(widget));
}

}  // namespace voxloom
