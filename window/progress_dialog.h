#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QCloseEvent;
class QLabel;
class QProgressBar;

namespace voxloom {

// What a progress dialog says about the work it follows.
struct ProgressShown {
  // The first line, e.g. "Loading cloud.txt"; shown as plain text.
  QString what;
  // Whether the work reports the bytes it has done; when not, only a busy bar shows.
  bool countsBytes = false;
  // The bytes the work will have done at its end; none for a FIFO or any input of unknown size,
  // which shows a busy bar.
  std::optional<std::uint64_t> totalBytes;
};

// A modal dialog titled "voxloom" that shows how far a long load or save has got: no buttons,
// since the work cannot be stopped, only followed. Escape does nothing. The window below cannot
// be closed while a modal dialog is up, so this dialog's close box stands in for it and asks
// for the program's end through closeRequested.
class ProgressDialog : public QDialog {
  Q_OBJECT

 public:
  ProgressDialog(QWidget* parent, const ProgressShown& shown);

  void ShowBytesDone(std::uint64_t bytes);

 signals:
  void closeRequested();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::optional<std::uint64_t> totalBytes_;
  QLabel* count_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

}  // namespace voxloom
