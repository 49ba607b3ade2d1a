#include "cli/interruption.h"

#include <windows.h>

#include "cli/interruption_ending.h"

namespace voxloom::cli {
namespace {

// Ctrl+C, Ctrl+Break, a closed console window, a log-off or a shut-down. The handler runs in a
// thread of its own, which waits here: returning would let the system end the process at once
// for the closing events.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  detail::Interrupted(static_cast<int>(event) + 1);
  detail::WaitForTheEnd();
}

}  // namespace

void detail::EndBy(int) noexcept { ExitProcess(STATUS_CONTROL_C_EXIT); }

void detail::WaitForTheEnd() noexcept {
  for (;;) Sleep(INFINITE);
}

// A process started with Ctrl+C ignored (a new process group) keeps ignoring it: the system
// then calls no handler for it.
void EndOnInterruptBetweenWrites() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

}  // namespace voxloom::cli
