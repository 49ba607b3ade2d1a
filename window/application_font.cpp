#include "window/application_font.h"

#include <QApplication>
#include <QFont>

namespace voxloom {

namespace {

// At 9 pt "X Dimension" and "No File Opened" overflow their labels at 96 dpi; 8 pt fits.
constexpr int kDefaultPointSize = 8;

}  // namespace

void SetApplicationFont() {
  QFont font = QApplication::font();
  font.setPointSize(kDefaultPointSize);
  QApplication::setFont(font);
}

}  // namespace voxloom
