#include <QApplication>

#include "core/file_size_signal.h"
#include "window/form1.h"

int main(int argc, char* argv[]) {
  voxloom::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral(VOXLOOM_APP_ID));
  voxloom::Form1 form;
  form.show();
  return QApplication::exec();
}
