#include "cli/interruption.h"

#include <unistd.h>

#include <csignal>

#include "cli/interruption_ending.h"

namespace voxloom::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal) { detail::Interrupted(signal); }

}  // namespace

void detail::EndBy(int signal) noexcept {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void detail::WaitForTheEnd() noexcept {
  for (;;) pause();
}

void EndOnInterruptBetweenWrites() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // A write under way goes on through the signal rather than failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) {
    // A signal ignored from the start (SIGINT in a background job of a script) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
      sigaction(signal, &before, nullptr);
    }
  }
}

}  // namespace voxloom::cli
