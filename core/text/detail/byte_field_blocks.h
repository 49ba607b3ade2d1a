#pragma once

// The AVX2 block parser for 8-bit cells, the common case, which ParseCellValues runs on
// processors that have AVX2. Included by the parser alone.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace voxloom::detail::byte_field_blocks {

// Every value the parser may read and write back past the values it reports (see
// ParseByteBlocks).
inline constexpr std::size_t kSlack = 8;

// A table for _mm256_shuffle_epi8 (the same 16 bytes in both lanes) that maps a digit byte
// minus '0' to of(digit) and every byte below '0', the separators among them, to 0: the
// shuffle gives 0 for an index with its top bit set.
template <class Of>
constexpr std::array<std::uint8_t, 32> DigitTable(Of of) {
  std::array<std::uint8_t, 32> table{};
  for (unsigned digit = 0; digit < 10; ++digit) {
    table[digit] = table[16 + digit] = static_cast<std::uint8_t>(of(digit));
  }
  return table;
}

alignas(32) inline constexpr auto kUnits = DigitTable([](unsigned d) { return d; });
alignas(32) inline constexpr auto kTens = DigitTable([](unsigned d) { return 10 * d; });
// A hundreds digit of 3 or more makes any field 300 or more, which the cell clamps to 255; so
// does any thousands digit but 0.
alignas(32) inline constexpr auto kHundreds =
    DigitTable([](unsigned d) { return d < 3 ? 100 * d : 255; });
alignas(32) inline constexpr auto kThousands =
    DigitTable([](unsigned d) { return d == 0 ? 0 : 255; });
alignas(32) inline constexpr auto kIsDigit = DigitTable([](unsigned) { return 0xFF; });

// For each set of fields ending in 8 bytes of a block (bit i: one ends at byte i), the shuffle
// that moves their values to the front, in order.
constexpr std::array<std::uint64_t, 256> PackTable() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned ends = 0; ends < 256; ++ends) {
    unsigned packed = 0;
    for (unsigned byte = 0; byte < 8; ++byte) {
      if ((ends >> byte & 1) != 0) table[ends] |= std::uint64_t{byte} << (8 * packed++);
    }
  }
  return table;
}
alignas(64) inline constexpr auto kPack = PackTable();

[[gnu::target("avx2")]] inline __m256i LoadTable(const std::array<std::uint8_t, 32>& table) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.data()));
}

// The 32 bytes that precede current by n (1 to 3), the first n taken from the end of previous.
template <int n>
[[gnu::target("avx2")]] inline __m256i Preceding(__m256i current, __m256i previous) {
  return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(previous, current, 0x21), 16 - n);
}

// One bit per byte of a 32-byte mask of 0 and 0xFF bytes.
[[gnu::target("avx2")]] inline std::uint64_t Bits(__m256i mask) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(mask))};
}

// Parses the 8-bit cell values of the fields from p on, in whole 64-byte blocks, until a block
// holds a field that FieldScanner must read, or fewer than 64 bytes are left before end. p
// must be where a field starts. Returns where that field, or the last unfinished one,
// starts: always right after a separator, or p itself.
//
// Each block is read at a fixed place, 64 bytes after the one before, so that no block waits
// on the work of the one before to know where it starts. For every byte of the block, the
// value of a field of one to four digits that would end there is worked out at once, from
// that byte and the three before it, as units, tens, hundreds and thousands looked up in
// tables of ten; the byte-saturating sum of them is the cell's clamp to 255. The values of the
// bytes where fields do end are then moved together, eight bytes of the block at a time. A
// field of five digits or more, an empty field before a comma, and any byte that is neither a
// digit nor a separator end the run at the start of their field.
//
// A field's value is above 255, and clamped, where its thousands digit counts, where its
// hundreds digit is 3 or more, or where it is 2 and the tens and units make more than 55; such
// fields are added to clamped.
//
// out needs room for kSlack values past those written. The kSlack values past the last one
// written are read and written back as they were, so no other thread may write them meanwhile.
[[gnu::target("avx2")]] inline const char* ParseByteBlocks(const char* p, const char* end,
                                                          std::uint8_t*& out,
                                                          std::size_t& clamped) {
  const __m256i units = LoadTable(kUnits);
  const __m256i tens = LoadTable(kTens);
  const __m256i hundreds = LoadTable(kHundreds);
  const __m256i thousands = LoadTable(kThousands);
  const __m256i isDigit = LoadTable(kIsDigit);
  const __m256i zero = _mm256_set1_epi8('0');

  const char* fieldStart = p;
  // What the block before left: its last 32 bytes, its separators and digits, and the value of
  // a field ending at its last byte. Before the first block lies a separator.
  __m256i previous = _mm256_setzero_si256();
  std::uint64_t previousSeparators = std::uint64_t{1} << 63;
  std::uint64_t previousDigits = 0;
  std::uint8_t previousLastValue = 0;
  bool previousLastClamped = false;
  const __m256i all = _mm256_set1_epi8(static_cast<char>(0xFF));
  while (end - p >= 64) {
    alignas(32) std::uint8_t endingValues[64];
    std::uint64_t separators = 0;
    std::uint64_t digits = 0;
    std::uint64_t commas = 0;
    std::uint64_t over = 0;
    for (int half = 0; half < 2; ++half) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
      const __m256i comma = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(','));
      const __m256i separator = _mm256_or_si256(
          _mm256_or_si256(comma, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
          _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
      const __m256i value = _mm256_sub_epi8(bytes, zero);
      const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(value, _mm256_set1_epi8(9)), value);
      const __m256i before1 = _mm256_sub_epi8(Preceding<1>(bytes, previous), zero);
      const __m256i before2 = _mm256_sub_epi8(Preceding<2>(bytes, previous), zero);
      const __m256i before3 = _mm256_sub_epi8(Preceding<3>(bytes, previous), zero);
      const __m256i belowHundred = _mm256_add_epi8(_mm256_shuffle_epi8(units, value),
                                                   _mm256_shuffle_epi8(tens, before1));
      // Each higher digit counts only where the ones below it are digits of the same field.
      const __m256i tensAreDigits = _mm256_shuffle_epi8(isDigit, before1);
      const __m256i hundred =
          _mm256_and_si256(_mm256_shuffle_epi8(hundreds, before2), tensAreDigits);
      const __m256i thousand = _mm256_and_si256(
          _mm256_shuffle_epi8(thousands, before3),
          _mm256_and_si256(tensAreDigits, _mm256_shuffle_epi8(isDigit, before2)));
      const __m256i ending = _mm256_adds_epu8(_mm256_adds_epu8(thousand, hundred), belowHundred);
      _mm256_store_si256(reinterpret_cast<__m256i*>(endingValues + 32 * half), ending);
      const int shift = 32 * half;
      // Only a sum of 255 may have been clamped, and such sums are rare in most data.
      const __m256i top = _mm256_cmpeq_epi8(ending, all);
      if (!_mm256_testz_si256(top, top)) [[unlikely]] {
        const __m256i clamps = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(thousand, all), _mm256_cmpeq_epi8(hundred, all)),
            _mm256_and_si256(_mm256_cmpeq_epi8(hundred, _mm256_set1_epi8(-56)),
                             _mm256_cmpgt_epi8(belowHundred, _mm256_set1_epi8(55))));
        over |= Bits(clamps) << shift;
      }
      separators |= Bits(separator) << shift;
      digits |= Bits(digit) << shift;
      commas |= Bits(comma) << shift;
      previous = bytes;
    }
    // Each mask shifted by n, with the block before's last n bytes brought in.
    auto after = [](std::uint64_t mask, std::uint64_t before, int n) {
      return mask << n | before >> (64 - n);
    };
    const std::uint64_t fifthDigits =
        digits & after(digits, previousDigits, 1) & after(digits, previousDigits, 2) &
        after(digits, previousDigits, 3) & after(digits, previousDigits, 4);
    const std::uint64_t emptyBeforeComma = commas & after(separators, previousSeparators, 1);
    const std::uint64_t stops = ~(separators | digits) | fifthDigits | emptyBeforeComma;
    // The separators before the first stop, each closing a field of one to four digits or
    // none (a line end after a separator).
    const std::uint64_t closing = separators & (stops - 1) & ~stops;
    if ((previousDigits >> 63 & closing & 1) != 0) {
      *out++ = previousLastValue;
      clamped += previousLastClamped ? 1 : 0;
    }
    const std::uint64_t ends = digits & (closing >> 1);
    clamped += static_cast<std::size_t>(std::popcount(ends & over));
    std::uint8_t* const packedEnd = out + std::popcount(ends);
    std::uint64_t beyond = 0;
    std::memcpy(&beyond, packedEnd, sizeof beyond);
    for (int eighth = 0; eighth < 8; ++eighth) {
      const auto eighthEnds = static_cast<unsigned>(ends >> (8 * eighth) & 0xFF);
      const __m128i values =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(endingValues + 8 * eighth));
      const __m128i pack = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPack[eighthEnds]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, pack));
      out += std::popcount(eighthEnds);
    }
    // The last eight bytes stored may reach past the values; what lay there goes back.
    std::memcpy(packedEnd, &beyond, sizeof beyond);
    if (closing != 0) fieldStart = p + 64 - std::countl_zero(closing);
    if (stops != 0) break;
    previousSeparators = separators;
    previousDigits = digits;
    previousLastValue = endingValues[63];
    previousLastClamped = (over >> 63 & 1) != 0;
    p += 64;
  }
  return fieldStart;
}

}  // namespace voxloom::detail::byte_field_blocks

#endif
