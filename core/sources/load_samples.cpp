/*
 * Carries the samples of a SampleSource, slice by slice, into a Volume's cells or into a running
 * smallest and largest value. LoadSamples and FindSampleRange each turn the source's runtime
 * SampleType into a C++ type through VisitSampleType, then run ForEachSlice, which owns the one
 * slice buffer, stops at the first failure and makes the reports. They differ in the callback they
 * hand it: a finite check and MapSlice with a range, ClampSlice without one, or a scan for the
 * extremes. LoadSamples makes its refusals first, because the typed code relies on real samples
 * arriving only with a range.
 */
#include "core/sources/load_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "core/sources/detail/slice_file.h"


namespace voxloom {
namespace {

// Declared but not defined, so a SampleType without a specialisation fails to compile where it is
// used instead of falling back to some other type.
template <SampleType>
struct SampleOf;
template <> struct SampleOf<SampleType::kU8> { using Type = std::uint8_t; };
template <> struct SampleOf<SampleType::kU16> { using Type = std::uint16_t; };
template <> struct SampleOf<SampleType::kI16> { using Type = std::int16_t; };
template <> struct SampleOf<SampleType::kU32> { using Type = std::uint32_t; };
template <> struct SampleOf<SampleType::kI32> { using Type = std::int32_t; };
template <> struct SampleOf<SampleType::kF32> { using Type = float; };
template <> struct SampleOf<SampleType::kF64> { using Type = double; };

// Calls visit with a value-initialised sample of the type's C++ type: the one place where a
// SampleType becomes a type.
template <class Visitor>
decltype(auto) VisitSampleType(SampleType type, Visitor&& visit) {
  // kF64 leaves the switch so that the function ends in a return whatever the value. The visitor
  // must return the same type for every sample type, since one return type is deduced from all
  // these calls.
  switch (type) {
    case SampleType::kU8: return visit(SampleOf<SampleType::kU8>::Type{});
    case SampleType::kU16: return visit(SampleOf<SampleType::kU16>::Type{});
    case SampleType::kI16: return visit(SampleOf<SampleType::kI16>::Type{});
    case SampleType::kU32: return visit(SampleOf<SampleType::kU32>::Type{});
    case SampleType::kI32: return visit(SampleOf<SampleType::kI32>::Type{});
    case SampleType::kF32: return visit(SampleOf<SampleType::kF32>::Type{});
    case SampleType::kF64: break;
  }
  return visit(SampleOf<SampleType::kF64>::Type{});
}

// The other fields keep their defaults; a caller with more to tell, such as look, adds it
// afterwards.
LoadResult Failed(LoadFailure failure, std::string reason) {
  LoadResult result;
  result.failure = failure;
  result.reason = std::move(reason);
  return result;
}

// The first sample of a slice that is NaN or infinite, as the reason that names its cell; empty
// when every sample is finite. One pass that the compiler vectorises finds whether there is
// one; only then is the slice searched for it.
template <class Sample>
std::string NonFiniteSample(const Sample* samples, std::size_t count, std::int32_t xSize,
                            std::int32_t z) {
  if constexpr (std::is_floating_point_v<Sample>) {
    bool any = false;
    // v - v is 0 for every finite v, NaN for NaN and the infinities.
    for (std::size_t i = 0; i < count; ++i) any |= (samples[i] - samples[i]) != 0;
    if (!any) return {};
    // Samples lie x fastest, so the index splits into a row and a place in it: with xSize 4, index
    // 9 is x = 1, y = 2.
    for (std::size_t i = 0; i < count; ++i) {
      const Sample value = samples[i];
      if (std::isfinite(value)) continue;
      const auto x = static_cast<std::int64_t>(i % static_cast<std::size_t>(xSize));
      const auto y = static_cast<std::int64_t>(i / static_cast<std::size_t>(xSize));
      return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
             std::to_string(z) + ") is " +
             (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf") +
             ", not a finite number";
    }
  }
  return {};
}

// Whole-number samples clamped into the cells' depth, counting those clamped.
template <class Sample, class Cell>
void ClampSlice(const Sample* samples, Cell* cells, std::size_t count, std::uint64_t& clamped) {
  if constexpr (std::is_same_v<Sample, Cell>) {
    std::memcpy(cells, samples, count * sizeof(Cell));
  } else if constexpr (std::is_unsigned_v<Sample> && sizeof(Sample) < sizeof(Cell)) {
    // Every value of a narrower unsigned type fits the cell, so nothing can be clamped and clamped
    // stays as it is.
    for (std::size_t i = 0; i < count; ++i) cells[i] = samples[i];
  } else {
    // 64 bits hold every whole-number sample type and the cell's top, so the comparison is exact
    // even for signed or 32-bit samples. With a top of 255, -5 becomes 0 and 300 becomes 255, and
    // both are counted.
    constexpr std::int64_t kTop = std::numeric_limits<Cell>::max();
    std::uint64_t outside = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t value = samples[i];
      const std::int64_t kept = std::clamp<std::int64_t>(value, 0, kTop);
      outside += static_cast<std::uint64_t>(kept != value);
      cells[i] = static_cast<Cell>(kept);
    }
    clamped += outside;
  }
}

// Samples of any type mapped through a range, counting those clamped to its ends.
template <class Sample, class Cell>
void MapSlice(const Sample* samples, Cell* cells, std::size_t count, const RangeMapping& mapping,
              std::uint64_t& clamped) {
  std::uint64_t outside = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool wasClamped = false;
    // A double holds each of the sample types exactly, so the mapping starts from the stored value
    // without rounding.
    cells[i] = static_cast<Cell>(mapping.Map(static_cast<double>(samples[i]), wasClamped));
    outside += static_cast<std::uint64_t>(wasClamped);
  }
  clamped += outside;
}

// Reads every slice of source into a buffer of Sample and hands each to use(z, samples,
// count), which returns the reason the load fails there, or empty to go on. Reports progress
// after each slice.
template <class Sample, class Use>
LoadResult ForEachSlice(SampleSource& source, const ReadProgress& progress,
                        const FinalCells& cellsFinal, Use&& use) {
  const auto sizes = source.Sizes();
  const std::size_t count =
      static_cast<std::size_t>(sizes[0]) * static_cast<std::size_t>(sizes[1]);
  // The non-throwing form gives null on failure, so the reason can name the slice's size instead
  // of the general one used for bad_alloc. The buffer is reused for every slice, so use must not
  // keep the pointer.
  std::unique_ptr<Sample[]> slice(new (std::nothrow) Sample[count]);
  if (!slice) {
    return Failed(LoadFailure::kNoMemory, "a slice of " + std::to_string(sizes[0]) + " x " +
                                              std::to_string(sizes[1]) +
                                              " samples cannot be held in memory");
  }
  const std::span<std::byte> bytes(reinterpret_cast<std::byte*>(slice.get()),
                                   count * sizeof(Sample));
  LoadResult result;
  result.dimensionsRead = true;
  for (std::int32_t z = 0; z < sizes[2]; ++z) {
    // A failed read is reported in its own result, so the count of cells clamped in earlier slices
    // has to be carried over before it is returned.
    LoadResult failure;
    if (!source.ReadSlice(z, bytes, failure)) {
      failure.dimensionsRead = true;
      failure.clampedCells = result.clampedCells;
      return failure;
    }
    // use is given result so that it can add to clampedCells. A reason ends the load before this
    // slice is reported as progress or as final cells.
    if (std::string reason = use(z, slice.get(), count, result); !reason.empty()) {
      result.failure = LoadFailure::kBadField;
      result.reason = std::move(reason);
      return result;
    }
    // Both totals include the slice just done: after z = 2 with slices of 100 x 50 two-byte
    // samples, progress is told 30000 bytes and cellsFinal 15000 cells.
    if (progress) progress(static_cast<std::uint64_t>(z + 1) * bytes.size());
    if (cellsFinal) cellsFinal(static_cast<std::size_t>(z + 1) * count);
  }
  result.failure = LoadFailure::kNone;
  return result;
}

template <class Sample>
LoadResult LoadTyped(SampleSource& source, Volume& volume,
                     const std::optional<ValueRange>& range, const ReadProgress& progress,
                     const FinalCells& cellsFinal) {
  const auto sizes = source.Sizes();
  const std::size_t sliceCells =
      static_cast<std::size_t>(sizes[0]) * static_cast<std::size_t>(sizes[1]);
  // Visit supplies the cells at the volume's depth, so each pair of sample and cell type gets its
  // own loop and no type is tested per sample.
  return volume.Visit([&](auto cells) {
    using Cell = CellOf<decltype(cells)>;
    const auto sliceOf = [&](std::int32_t z) {
      return cells.data() + static_cast<std::size_t>(z) * sliceCells;
    };
    if (range) {
      const RangeMapping mapping(*range, kDepthOf<Cell>);
      return ForEachSlice<Sample>(
          source, progress, cellsFinal,
          [&](std::int32_t z, const Sample* samples, std::size_t count,
              LoadResult& result) -> std::string {
            // The whole slice is checked before any of it is mapped, so a slice with a bad sample
            // leaves its cells unwritten and adds nothing to clampedCells.
            std::string bad = NonFiniteSample(samples, count, sizes[0], z);
            if (bad.empty()) MapSlice(samples, sliceOf(z), count, mapping, result.clampedCells);
            return bad;
          });
    }
    return ForEachSlice<Sample>(
        source, progress, cellsFinal,
        [&](std::int32_t z, const Sample* samples, std::size_t count,
            LoadResult& result) -> std::string {
          // Real samples never come here: they are refused without a range before.
          if constexpr (std::is_integral_v<Sample>) {
            ClampSlice(samples, sliceOf(z), count, result.clampedCells);
          }
          return {};
        });
  });
}

}  // namespace

LoadResult LoadSamples(SampleSource& source, Volume& volume,
                       const std::optional<ValueRange>& range, const ReadProgress& progress,
                       const FinalCells& cellsFinal) {
  const SampleType type = source.Type();
  // Both refusals come before Resize, so a volume refused for its range or its sample type keeps
  // the grid it had.
  if (range && !range->IsMappable()) {
    return Failed(LoadFailure::kBadRange,
                  "the range's ends are further apart than the largest real number");
  }
  if (!range && IsRealSample(type)) {
    LoadResult refused = Failed(LoadFailure::kNeedsRange,
                                std::string("the samples are ") + SampleTypeName(type) +
                                    " real values");
    refused.look = FieldLook::kRealNumber;
    return refused;
  }
  const auto sizes = source.Sizes();
  if (!volume.Resize(sizes[0], sizes[1], sizes[2])) {
    return Failed(LoadFailure::kNoMemory, GridCannotBeHeld(sizes[0], sizes[1], sizes[2]));
  }
  if (cellsFinal) cellsFinal(0);
  try {
    return VisitSampleType(type, [&](auto sample) {
      return LoadTyped<decltype(sample)>(source, volume, range, progress, cellsFinal);
    });
  } catch (const std::bad_alloc&) {
    return Failed(LoadFailure::kNoMemory, detail::kBuffersCannotBeHeld);
  }
}

LoadResult FindSampleRange(SampleSource& source, const ReadProgress& progress) {
  try {
    return VisitSampleType(source.Type(), [&](auto sample) {
      using Sample = decltype(sample);
      // The extremes start at opposite ends of the type, so the first sample replaces both.
      // lowest() is needed because min() of a floating-point type is its smallest positive normal
      // value, which would be wrong for samples that are all negative.
      Sample least = std::numeric_limits<Sample>::max();
      Sample most = std::numeric_limits<Sample>::lowest();
      const std::int32_t xSize = source.Sizes()[0];
      LoadResult result = ForEachSlice<Sample>(
          source, progress, {},
          [&](std::int32_t z, const Sample* samples, std::size_t count,
              LoadResult&) -> std::string {
            // This check must come before the scan: comparisons with NaN are false, so std::min
            // and std::max as called below would pass over one unnoticed, and an infinity would
            // become an end of the range.
            if (std::string bad = NonFiniteSample(samples, count, xSize, z); !bad.empty()) {
              return bad;
            }
            // The scan works on local copies, because least and most are captured by reference and
            // would otherwise be reached through the closure for each sample.
            Sample low = least;
            Sample high = most;
            for (std::size_t i = 0; i < count; ++i) {
              low = std::min(low, samples[i]);
              high = std::max(high, samples[i]);
            }
            least = low;
            most = high;
            return {};
          });
      // The range is set only once every slice has been read, so a failed scan never gives the
      // extremes of a part. Samples 5, -3 and 9 give -3 to 9.
      if (result.ok()) {
        result.foundRange = ValueRange{static_cast<double>(least), static_cast<double>(most)};
      }
      return result;
    });
  } catch (const std::bad_alloc&) {
    return Failed(LoadFailure::kNoMemory, detail::kBuffersCannotBeHeld);
  }
}

}  // namespace voxloom
