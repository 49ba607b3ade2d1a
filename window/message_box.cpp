#include "window/message_box.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QString>

namespace voxloom {

void ShowMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(parent);
  box.setWindowTitle(title);
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  // A plain-text label breaks lines only at a line feed; whether it honours a lone CR
  // depends on the style's text interaction flags.
  box.setText(QString(text).replace(QChar(13), QChar(10)));
  box.setStandardButtons(QMessageBox::Ok);
  // Some desktop styles put an icon on the OK button itself.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.exec();
}

}  // namespace voxloom
