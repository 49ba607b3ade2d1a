#pragma once

class QWidget;

namespace voxloom {

// Makes widget show its tool tip as plain text. Qt guesses the format of a tool tip and would
// render a file name such as "<h1>big.txt" as a heading; the tool tip property keeps the text
// exactly as set.
void ShowToolTipAsPlainText(QWidget* widget);

}  // namespace voxloom
