#pragma once

namespace voxloom::cli::detail {

// What each platform's interruption handling (cli/linux/, cli/windows/) shares with
// cli/interruption.cpp, which keeps the count of writes under way for both.

// Notes the interruption (a signal, a console event) and ends the program by it when no write
// is under way; else the last write to end does. Safe in a signal handler.
void Interrupted(int interruption) noexcept;

// Ends the program as the interruption ends it by default, so that the shell sees how it ended.
// Returns where the interruption is held back in the calling thread (a signal handler's own
// signal): it then takes effect as soon as it is let through.
void EndBy(int interruption) noexcept;

// Waits, in a thread that must not go on, for the program's end.
[[noreturn]] void WaitForTheEnd() noexcept;

}  // namespace voxloom::cli::detail
