#pragma once

#include <concepts>
#include <cstdint>

namespace voxloom::detail {

// Tests on every byte of a 32- or 64-bit word at once ("SIMD within a register"): each answer
// is bit 7 of the byte it is about, set or clear, with every other bit clear, so that the
// answers for several bytes combine with & and |, and std::countr_zero finds the first byte
// that answers yes (the text's first byte being the word's lowest).

// A word with byte in every byte.
template <std::unsigned_integral Word>
constexpr Word EveryByte(std::uint8_t byte) noexcept {
  return static_cast<Word>(static_cast<Word>(~Word{0}) / 0xFF * byte);
}

// Bit 7 of every byte of word whose value is limit or more.
//
// Each byte b is worked on alone. Its low seven bits, b & 0x7F, are at most 0x7F; adding
// 0x80 - limit to them reaches 0x80, and so sets bit 7, exactly when they are limit or more.
// The sum is at most 0x7F + 0x7F = 0xFE, so no carry ever spills into the next byte. OR-ing
// b itself in then sets bit 7 for the bytes whose own bit 7 was set, which are 128 or more.
// For the digit test below, limit is 10 and the added byte is 0x76 = 0x80 - 10.
template <unsigned limit, std::unsigned_integral Word>
constexpr Word BytesAtLeast(Word word) noexcept {
  static_assert(limit >= 1 && limit <= 0x80);
  constexpr Word kLowBits = EveryByte<Word>(0x7F);
  constexpr Word kHighBits = EveryByte<Word>(0x80);
  return (((word & kLowBits) + EveryByte<Word>(0x80 - limit)) | word) & kHighBits;
}

// Bit 7 of every byte of word that is not an ASCII digit '0'..'9'.
template <std::unsigned_integral Word>
constexpr Word NonDigitBytes(Word word) noexcept {
  // XOR with '0' maps the ten digits, and nothing else, to 0..9: the bytes below 10.
  return BytesAtLeast<10>(word ^ EveryByte<Word>('0'));
}

// Bit 7 of every byte of word that equals c.
template <std::unsigned_integral Word>
constexpr Word BytesEqualTo(Word word, char c) noexcept {
  // XOR turns exactly the bytes equal to c into 0, the one value below 1.
  return ~BytesAtLeast<1>(word ^ EveryByte<Word>(static_cast<std::uint8_t>(c))) &
         EveryByte<Word>(0x80);
}

}  // namespace voxloom::detail
