#pragma once

#include <QGuiApplication>

namespace voxloom {

// Shows the wait cursor for as long as it lives, so a long load or save does not look hung;
// scope it to end before any message box.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace voxloom
