#include "core/text/detail/fast_field_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "core/text/detail/byte_lanes.h"
#include "core/text/detail/digit_quad.h"
#include "core/text/detail/field_scanner.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "core/text/detail/byte_field_blocks.h"
#define VOXLOOM_HAS_AVX2_CLASSIFIER 1
static_assert(voxloom::detail::kParseSlack >= voxloom::detail::byte_field_blocks::kSlack);
#endif

namespace voxloom::detail {
namespace {

constexpr std::ptrdiff_t kBlock = 64;
constexpr std::uint64_t kEveryByte = EveryByte<std::uint64_t>(1);

// Bit i stands for byte i of a 64-byte block.
struct BlockMasks {
  std::uint64_t separators;  // commas and line-end bytes
  std::uint64_t others;      // bytes that are neither a separator nor a digit
};

// Eight text bytes with the first in the lowest byte, whatever the machine's byte order.
std::uint64_t LoadWord(const char* p) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// One bit per byte from the bytes' top bits, byte i giving bit i.
std::uint64_t GatherTopBits(std::uint64_t topBits) noexcept {
  return (((topBits >> 7) & kEveryByte) * 0x0102040810204080) >> 56;
}

BlockMasks ClassifyPortable(const char* block) noexcept {
  BlockMasks masks{0, 0};
  for (int i = 0; i < kBlock / 8; ++i) {
    const std::uint64_t word = LoadWord(block + 8 * i);
    const std::uint64_t separators =
        BytesEqualTo(word, ',') | BytesEqualTo(word, '\n') | BytesEqualTo(word, '\r');
    masks.separators |= GatherTopBits(separators) << (8 * i);
    masks.others |= GatherTopBits(NonDigitBytes(word) & ~separators) << (8 * i);
  }
  return masks;
}

#ifdef VOXLOOM_HAS_AVX2_CLASSIFIER
[[gnu::target("avx2")]] BlockMasks ClassifyAvx2(const char* block) noexcept {
  BlockMasks masks{0, 0};
  for (int half = 0; half < 2; ++half) {
    const __m256i bytes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half));
    const __m256i separators =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')),
                                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
    const __m256i values = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i digits =
        _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values);
    const auto separatorBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(separators));
    const auto digitBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(digits));
    masks.separators |= std::uint64_t{separatorBits} << (32 * half);
    masks.others |= std::uint64_t{~(separatorBits | digitBits)} << (32 * half);
  }
  return masks;
}
#endif

// Parses the bare short fields of the block at p that come before its first unusual byte.
// Returns how many bytes were consumed (always whole fields with their separators) and
// whether the field at the new place needs FieldScanner.
template <class Codec, BlockMasks (*Classify)(const char*) noexcept>
[[gnu::always_inline]] inline std::ptrdiff_t ParseBlock(const char* p,
                                                        typename Codec::Value*& out,
                                                        std::size_t& clamped,
                                                        bool& unusual) noexcept {
  const BlockMasks masks = Classify(p);
  // Only the separators below the lowest unusual byte close fields known to be bare digits.
  std::uint64_t separators = masks.separators & ~masks.others & (masks.others - 1);
  unsigned fieldStart = 0;
  while (separators != 0) {
    const auto end = static_cast<unsigned>(std::countr_zero(separators));
    separators &= separators - 1;
    const unsigned length = end - fieldStart;
    if (length - 1 >= 4) [[unlikely]] {
      // A long field, or an empty one before a comma; an empty one before a line end is none.
      if (length != 0 || p[end] == ',') {
        unusual = true;
        return fieldStart;
      }
    } else {
      const std::uint32_t digits = QuadDigitsValue(LoadQuad(p + fieldStart), length);
      *out++ = Codec::FromDigits(digits);
      clamped += Codec::ClampsDigits(digits) ? 1 : 0;
    }
    fieldStart = end + 1;
  }
  unusual = fieldStart == 0;
  return fieldStart;
}

// Parses whole blocks from p on with ParseBlock, until one turns out unusual or fewer than a
// block's bytes are left. Returns where FieldScanner takes over.
template <class Codec, BlockMasks (*Classify)(const char*) noexcept>
[[gnu::always_inline]] inline const char* ParseBlocks(const char* p, const char* end,
                                                      typename Codec::Value*& out,
                                                      std::size_t& clamped) noexcept {
  while (end - p >= kBlock) {
    bool unusual = false;
    p += ParseBlock<Codec, Classify>(p, out, clamped, unusual);
    if (unusual) break;
  }
  return p;
}

// Fields FieldScanner takes in one go once a block turned out unusual: one for whole numbers,
// which are mostly bare digits, so that the block parser takes over again at once; a run for
// real numbers, whose fractions make nearly every block unusual. Each time the block parser
// then cannot take even the next field, as on text with a blank in every field, the run
// doubles, up to kLongestScannerRun, so that the block parser is not tried on every field.
template <class Codec>
inline constexpr std::size_t kScannerRun = std::is_same_v<typename Codec::Field, double> ? 32 : 1;
inline constexpr std::size_t kLongestScannerRun = 64;

// The block parser of a blank-separated text: none, since the blocks know only commas and line
// ends for separators; FieldScanner reads every field.
template <class Codec>
const char* NoBlocks(const char* p, const char*, typename Codec::Value*&, std::size_t&) noexcept {
  return p;
}

// Blocks is the block parser, of ParseBlocks' form.
template <class Codec, auto Blocks>
[[gnu::always_inline]] inline ParsedRun ParseFields(const char* begin, const char* end,
                                                    bool endsText, typename Codec::Value* out,
                                                    const TextLayout& layout) noexcept {
  typename Codec::Value* const first = out;
  std::size_t clamped = 0;
  auto written = [&] { return static_cast<std::size_t>(out - first); };
  const char* p = begin;
  std::size_t scannerRun = kScannerRun<Codec>;
  while (p < end) {
    const char* const blocksFrom = p;
    p = Blocks(p, end, out, clamped);
    if (p == end) break;
    scannerRun = p == blocksFrom ? std::min(2 * scannerRun, kLongestScannerRun)
                                 : kScannerRun<Codec>;
    ScannerFor<Codec> scanner(layout);
    std::size_t taken = 0;
    auto sink = [&](typename Codec::Field value, std::uint64_t) {
      *out++ = Codec::FromField(value);
      clamped += Codec::ClampsField(value) ? 1 : 0;
      return ++taken < scannerRun;
    };
    using Stop = typename ScannerFor<Codec>::Stop;
    const auto outcome = scanner.Scan(p, end, 0, sink);
    switch (outcome.stop) {
      case Stop::kSinkFull:
        p = outcome.next;
        break;
      case Stop::kBadField:
        return {written(), false, clamped};
      case Stop::kNeedInput: {
        // A text cut inside a comment may have been cut at a separator of the comment's.
        const bool whole =
            endsText ? scanner.Finish(sink) != Stop::kBadField : !scanner.InComment();
        return {written(), whole, clamped};
      }
    }
  }
  return {written(), true, clamped};
}

template <class Codec>
ParsedRun ParsePortable(const char* begin, const char* end, bool endsText,
                        typename Codec::Value* out, const TextLayout& layout) noexcept {
  return ParseFields<Codec, ParseBlocks<Codec, ClassifyPortable>>(begin, end, endsText, out,
                                                                 layout);
}

#ifdef VOXLOOM_HAS_AVX2_CLASSIFIER
template <class Codec>
[[gnu::target("avx2")]] ParsedRun ParseAvx2(const char* begin, const char* end, bool endsText,
                                            typename Codec::Value* out,
                                            const TextLayout& layout) noexcept {
  if constexpr (std::is_same_v<Codec, WholeCells<std::uint8_t>>) {
    return ParseFields<Codec, byte_field_blocks::ParseByteBlocks>(begin, end, endsText, out,
                                                                  layout);
  } else {
    return ParseFields<Codec, ParseBlocks<Codec, ClassifyAvx2>>(begin, end, endsText, out,
                                                               layout);
  }
}
#endif

}  // namespace

ByteClassifier FastestByteClassifier() noexcept {
#ifdef VOXLOOM_HAS_AVX2_CLASSIFIER
  if (__builtin_cpu_supports("avx2")) return ByteClassifier::kAvx2;
#endif
  return ByteClassifier::kPortable;
}

template <class Codec>
ParsedRun ParseCellValues(const char* begin, const char* end, bool endsText,
                          typename Codec::Value* out, ByteClassifier classifier,
                          const TextLayout& layout) {
  if (layout.blankSeparated) {
    return ParseFields<Codec, NoBlocks<Codec>>(begin, end, endsText, out, layout);
  }
#ifdef VOXLOOM_HAS_AVX2_CLASSIFIER
  if (classifier == ByteClassifier::kAvx2) {
    return ParseAvx2<Codec>(begin, end, endsText, out, layout);
  }
#else
  static_cast<void>(classifier);
#endif
  return ParsePortable<Codec>(begin, end, endsText, out, layout);
}

template ParsedRun ParseCellValues<WholeCells<std::uint8_t>>(const char*, const char*, bool,
                                                             std::uint8_t*, ByteClassifier,
                                                             const TextLayout&);
template ParsedRun ParseCellValues<WholeCells<std::uint16_t>>(const char*, const char*, bool,
                                                              std::uint16_t*, ByteClassifier,
                                                              const TextLayout&);
template ParsedRun ParseCellValues<WholeCells<std::uint32_t>>(const char*, const char*, bool,
                                                              std::uint32_t*, ByteClassifier,
                                                              const TextLayout&);
template ParsedRun ParseCellValues<RealValues>(const char*, const char*, bool, double*,
                                               ByteClassifier, const TextLayout&);

}  // namespace voxloom::detail
