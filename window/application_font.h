#pragma once

namespace voxloom {

// Makes the font the window's layout was measured with the application's default, so that the
// controls and the message boxes share it without any control setting a font of its own. The
// program calls it once, before the window is created.
void SetApplicationFont();

}  // namespace voxloom
