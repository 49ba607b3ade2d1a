#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace voxloom::test {

// The bytes of this process's memory that are resident in RAM now (the second field of
// /proc/self/statm, in pages); nothing where that cannot be read.
std::optional<std::size_t> ResidentBytes();

#if defined(__has_feature)
#define VOXLOOM_HAS_FEATURE(feature) __has_feature(feature)
#else
#define VOXLOOM_HAS_FEATURE(feature) 0
#endif

// Which sanitizer this build runs under, as g++ (the __SANITIZE_ macros) or clang (the
// features) tells it.
#if defined(__SANITIZE_ADDRESS__) || VOXLOOM_HAS_FEATURE(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__) || VOXLOOM_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

// A grid far larger than a test may make resident, declared to show that sizing it costs
// nothing until cells are written: calloc hands out untouched zero pages. A sanitizer's
// bookkeeping does touch them (ThreadSanitizer's calloc writes every byte, AddressSanitizer
// writes an eighth of the block as shadow when it is freed), so there a smaller grid stands
// in, keeping tests that run side by side within the machine's memory.
struct HugeGrid {
  std::int32_t x, y, z;
  std::size_t cells;
};
inline constexpr HugeGrid kHugeGrid = kUnderAddressSanitizer || kUnderThreadSanitizer
                                          ? HugeGrid{4000, 4000, 10, 160'000'000}
                                          : HugeGrid{40000, 40000, 10, 16'000'000'000};
// Whether the memory resident around sizing a grid says anything here: not under
// ThreadSanitizer, which writes the whole block as it allocates it.
inline constexpr bool kResidentMemoryShowsLazyGrids = !kUnderThreadSanitizer;
// Far below any huge grid, far above the reader's buffers and a huge page or two.
inline constexpr std::size_t kSmallGrowth = std::size_t{64} << 20;

}  // namespace voxloom::test
