#pragma once

#include <array>
#include <cstdint>

#include "core/volume/volume.h"

namespace voxloom {

// One bar of a histogram: the cells whose value lies in first..last.
struct HistogramBin {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t cells = 0;
};

inline constexpr int kHistogramBins = 10;

// What a volume holds, in figures.
struct DensityFigures {
  std::uint64_t cells = 0;
  std::uint64_t zeroCells = 0;
  // Meaningful only when cells > 0.
  std::uint32_t minimum = 0;
  std::uint32_t maximum = 0;
  double mean = 0;
  // The depth's whole range 0..FullScale() cut into ten bins as even as whole values allow, so
  // that each is a tenth of the density POV-Ray reads (0..0.1, 0.1..0.2, ...).
  std::array<HistogramBin, kHistogramBins> histogram{};

  // The share of zero cells, 0..1; 0 when there are no cells.
  double ZeroShare() const noexcept;
};

// The figures of every cell of the volume.
DensityFigures ComputeFigures(const Volume& volume) noexcept;

}  // namespace voxloom
