#include <QApplication>
#include <QTimer>

#include "app/command_line.h"
#include "core/process/broken_pipe_signal.h"
#include "core/process/file_size_signal.h"
#include "window/application_font.h"
#include "window/form1.h"

int main(int argc, char* argv[]) {
  voxloom::IgnoreFileSizeSignal();
  voxloom::IgnoreBrokenPipeSignal();
  QCoreApplication::setApplicationName(QStringLiteral("voxloom"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VOXLOOM_VERSION));
  const voxloom::CommandLine commandLine = [&] {
    // Without the window system, which a terminal with no display does not have.
    const QCoreApplication bare(argc, argv);
    return voxloom::ReadCommandLine(QCoreApplication::arguments());
  }();
  if (commandLine.exitStatus) return *commandLine.exitStatus;

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral(VOXLOOM_APP_ID));

  voxloom::SetApplicationFont();
  voxloom::Form1 form;
  form.show();
  // Once the event loop runs, so that a failure message comes up over the shown window.
  if (!commandLine.file.isEmpty()) {
    QTimer::singleShot(0, &form, [&form, file = commandLine.file] { form.LoadChosenFile(file); });
  }
  return QApplication::exec();
}
