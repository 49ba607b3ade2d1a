#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace voxloom::detail {

// Reverses the bytes of every sample of sampleBytes (1, 2, 4 or 8) bytes in samples: a typed
// loop per width, which the compiler vectorises.
inline void SwapSampleBytes(std::span<std::byte> samples, std::size_t sampleBytes) noexcept {
  const auto swap = [&](auto word, auto reverse) {
    using Word = decltype(word);
    std::byte* bytes = samples.data();
    const std::size_t count = samples.size() / sizeof(Word);
    for (std::size_t i = 0; i < count; ++i) {
      Word value;
      std::memcpy(&value, bytes + i * sizeof(Word), sizeof(Word));
      value = reverse(value);
      std::memcpy(bytes + i * sizeof(Word), &value, sizeof(Word));
    }
  };
  switch (sampleBytes) {
    case 2: swap(std::uint16_t{}, [](std::uint16_t v) { return __builtin_bswap16(v); }); break;
    case 4: swap(std::uint32_t{}, [](std::uint32_t v) { return __builtin_bswap32(v); }); break;
    case 8: swap(std::uint64_t{}, [](std::uint64_t v) { return __builtin_bswap64(v); }); break;
    default: break;
  }
}

// Whether samples stored in the given order must be swapped into the machine's.
inline bool NeedsSwap(bool storedBigEndian) noexcept {
  return storedBigEndian != (std::endian::native == std::endian::big);
}

}  // namespace voxloom::detail
