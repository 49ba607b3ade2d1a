#pragma once

class QString;
class QWidget;

namespace voxloom {

// Shows text in a modal box titled title, with one OK button and no icon, and returns when
// it is closed. Each carriage return in text is shown as a line break.
void ShowMessage(QWidget* parent, const QString& title, const QString& text);

}  // namespace voxloom
