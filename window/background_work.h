#pragma once

#include <functional>

#include "core/text/read_settings.h"
#include "core/volume/voxel_volume.h"
#include "window/progress_dialog.h"

class QAction;
class QWidget;

namespace voxloom {

// A long read or write of the volume, run off the window's thread; it may report the bytes it
// has done through progress. It must not touch Qt: it may outlive the window.
using VolumeWork = std::function<void(VoxelVolume& volume, const ReadProgress& progress)>;

// Runs work on a thread of its own, with the volume handed over to it, and returns once the work
// has ended, the volume back in place. Meanwhile the window's events go on, so it repaints, and
// quit (the window's Quit item) and the window's close box end the program at once; every other
// input to the window is refused, as a modal dialog would refuse it, so no other command starts.
// The wait cursor shows throughout. Work still running after about half a second brings up a
// modal progress dialog that says shown; it and the cursor are gone when this returns.
//
// Returns false when the program is ending before the work has: the volume and the thread are
// then left to the end of the process, so a read that blocks for good (a FIFO that nobody
// writes) cannot hold the program up.
bool RunInBackground(QWidget* window, QAction* quit, VoxelVolume& volume, VolumeWork work,
                     const ProgressShown& shown);

// Whether a RunInBackground is under way, so that nothing queued before it began starts a second
// command inside its event loop.
bool BackgroundWorkRunning();

}  // namespace voxloom
