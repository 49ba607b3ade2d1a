/*
 * Shows a job's progress as a line of text, an optional byte count and a bar, built once in the
 * constructor and refreshed through ShowBytesDone. The constructor settles which parts exist, and
 * updates go by that: a null count_ means no count, a bar maximum of 0 a busy bar. Neither Escape
 * nor the close box hides the dialog, so its owner has to.
 */
#include "window/progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "window/message_texts.h"

namespace voxloom {

namespace {

// The bar counts in thousandths: its range is an int, and files may be larger than 2 GB.
constexpr int kBarSteps = 1000;

// The text can hold a file name, which must not be taken for markup.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent, const ProgressShown& shown)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      totalBytes_(shown.totalBytes) {
  setObjectName(QStringLiteral("ProgressDialog"));
  setWindowTitle(AppTitle());
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PlainLabel(shown.what, this));
  if (shown.countsBytes) {
    count_ = PlainLabel(QString(), this);
    count_->setObjectName(QStringLiteral("bytesDone"));
    layout->addWidget(count_);
  }
  bar_ = new QProgressBar(this);
  bar_->setMinimumWidth(180);
  // A known total of 0, an empty file, also gets the busy bar, since ShowBytesDone divides by the
  // total.
  if (totalBytes_ && *totalBytes_ > 0) {
    bar_->setRange(0, kBarSteps);
  } else {
    // A range of 0..0 is Qt's busy bar.
    bar_->setRange(0, 0);
  }
  layout->addWidget(bar_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ShowBytesDone(0);
}

void ProgressDialog::ShowBytesDone(std::uint64_t bytes) {
  const QLocale locale;
  if (count_ != nullptr) {
    const QString done = locale.toString(static_cast<qulonglong>(bytes));
    count_->setText(totalBytes_ ? QStringLiteral("%1 of %2 bytes read")
                                      .arg(done, locale.toString(
                                                     static_cast<qulonglong>(*totalBytes_)))
                                : QStringLiteral("%1 bytes read").arg(done));
  }
  // A maximum above 0 implies that totalBytes_ holds a value above 0.
  if (bar_->maximum() > 0) {
    // A count beyond the total leaves the bar full; 500 of 2000 bytes gives 0.25, so step 250.
    const double share = static_cast<double>(std::min(bytes, *totalBytes_)) /
                         static_cast<double>(*totalBytes_);
    bar_->setValue(static_cast<int>(share * kBarSteps));
  }
}

// QDialog calls this on Escape, and its own version would hide the dialog.
void ProgressDialog::reject() {}

void ProgressDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit closeRequested();
}

}  // namespace voxloom
