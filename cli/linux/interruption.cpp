#include "cli/interruption.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>

namespace voxloom::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The count of writes under way, or kEnding once the program has begun to end.
constexpr int kEnding = INT_MIN;

std::atomic<int> writesUnderWay{0};
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

// Ends the program by the signal itself, so that the shell sees how it ended.
void EndBy(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Ends the program by the pending signal, when there is one and no write is under way.
void EndIfIdle() {
  const int signal = pendingSignal.load();
  int idle = 0;
  if (signal != 0 && writesUnderWay.compare_exchange_strong(idle, kEnding)) EndBy(signal);
}

// The program is ending, or ends once the writes under way are done; this thread only waits.
[[noreturn]] void WaitForTheEnd() {
  for (;;) pause();
}

void OnSignal(int signal) {
  pendingSignal.store(signal);
  EndIfIdle();
}

}  // namespace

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

bool InterruptPending() { return pendingSignal.load() != 0; }

WriteUnderWay::WriteUnderWay() {
  if (writesUnderWay.fetch_add(1) < 0) WaitForTheEnd();
  // A signal seen after the count went up waits for this write; one seen before never does.
  if (pendingSignal.load() == 0) return;
  writesUnderWay.fetch_sub(1);
  EndIfIdle();
  WaitForTheEnd();
}

WriteUnderWay::~WriteUnderWay() {
  writesUnderWay.fetch_sub(1);
  EndIfIdle();
}

}  // namespace voxloom::cli
