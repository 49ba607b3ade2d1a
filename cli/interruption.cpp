#include "cli/interruption.h"

#include <atomic>
#include <climits>

#include "cli/interruption_ending.h"

namespace voxloom::cli {
namespace {

// The count of writes under way, or kEnding once the program has begun to end.
constexpr int kEnding = INT_MIN;

std::atomic<int> writesUnderWay{0};
std::atomic<int> pendingInterruption{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

// Ends the program by the pending interruption, when there is one and no write is under way.
void EndIfIdle() noexcept {
  const int interruption = pendingInterruption.load();
  int idle = 0;
  if (interruption != 0 && writesUnderWay.compare_exchange_strong(idle, kEnding)) {
    detail::EndBy(interruption);
  }
}

}  // namespace

void detail::Interrupted(int interruption) noexcept {
  pendingInterruption.store(interruption);
  EndIfIdle();
}

bool InterruptPending() { return pendingInterruption.load() != 0; }

WriteUnderWay::WriteUnderWay() {
  if (writesUnderWay.fetch_add(1) < 0) detail::WaitForTheEnd();
  // An interruption seen after the count went up waits for this write; one seen before never
  // does.
  if (pendingInterruption.load() == 0) return;
  writesUnderWay.fetch_sub(1);
  EndIfIdle();
  detail::WaitForTheEnd();
}

WriteUnderWay::~WriteUnderWay() {
  writesUnderWay.fetch_sub(1);
  EndIfIdle();
}

}  // namespace voxloom::cli
