#include "window/common_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace voxloom {

namespace {

// Qt reads a filter's patterns from its last parenthesised group, so each pair becomes
// "description (patterns)", and HideNameFilterDetails keeps that added group out of the
// list. A literal "*.*" would hide names without a dot on this platform, so it becomes "*".
QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList nameFilters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    nameFilters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
  }
  return nameFilters;
}

}  // namespace

bool CommonDialog::ShowOpen() { return Show(false); }

bool CommonDialog::ShowSave() { return Show(true); }

bool CommonDialog::Show(bool save) {
  QFileDialog dialog(parent_);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                    QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(QtNameFilters(Filter));

  if (dialog.exec() != QDialog::Accepted) return !CancelError;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  FileName = chosen.first();
  FileTitle = QFileInfo(FileName).fileName();
  return true;
}

}  // namespace voxloom
