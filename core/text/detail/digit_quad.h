#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/text/detail/byte_lanes.h"

namespace voxloom::detail {

// Four bytes of text read as one word, so that the digits of a short field are told apart
// (NonDigitBytes) and converted together rather than one byte after another.

// Four text bytes with the first in the lowest byte, whatever the machine's byte order.
inline std::uint32_t LoadQuad(const char* p) noexcept {
  std::uint32_t quad = 0;
  std::memcpy(&quad, p, sizeof quad);
  if constexpr (std::endian::native == std::endian::big) quad = __builtin_bswap32(quad);
  return quad;
}

// The number written by the first length digits of quad (text order), length 1..4. The
// digits are moved to the top so that the low bytes become leading zeros, then combined in
// pairs and the pairs in one.
inline std::uint32_t QuadDigitsValue(std::uint32_t quad, unsigned length) noexcept {
  std::uint32_t x = (quad ^ EveryByte<std::uint32_t>('0')) << (32 - 8 * length);
  x = (x * 10 + (x >> 8)) & 0x00FF00FFu;
  return (x * 100 + (x >> 16)) & 0xFFFFu;
}

}  // namespace voxloom::detail
