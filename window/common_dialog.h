#pragma once

#include <QString>

class QWidget;

namespace voxloom {

// A file dialog object in the manner of a common dialog control: set its properties, call
// ShowOpen or ShowSave, then read FileName and FileTitle. Each call shows Qt's own file
// dialog (never the desktop's native one), so it behaves alike everywhere and can be driven
// by a test. The dialog asks nothing before a file is replaced, accepts a typed name of a
// file that does not exist, and adds no extension to a typed name.
class CommonDialog {
 public:
  explicit CommonDialog(QWidget* parent) : parent_(parent) {}

  // Whether cancelling the dialog makes ShowOpen and ShowSave report failure.
  bool CancelError = false;
  // Pairs of a description and a name pattern, all separated by '|', e.g.
  // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*". Several patterns in one pair are
  // separated by ';'. The first pair is selected.
  QString Filter;
  // The full path of the chosen file.
  QString FileName;
  // The chosen file's name without its folder.
  QString FileTitle;

  // Show the open or the save dialog. Return false when the dialog fails, or when it is
  // cancelled while CancelError is on; FileName and FileTitle then keep their values, as
  // they do after a cancel with CancelError off.
  bool ShowOpen();
  bool ShowSave();

 private:
  bool Show(bool save);

  QWidget* parent_;
};

}  // namespace voxloom
