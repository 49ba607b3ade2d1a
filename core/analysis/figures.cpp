#include "core/analysis/figures.h"

#include <algorithm>

namespace voxloom {

double DensityFigures::ZeroShare() const noexcept {
  return cells == 0 ? 0.0 : static_cast<double>(zeroCells) / static_cast<double>(cells);
}

DensityFigures ComputeFigures(const Volume& volume) noexcept {
  DensityFigures figures;
  // Bin i holds the values v with floor(v * 10 / (FullScale + 1)) == i.
  const std::uint64_t span = std::uint64_t{volume.FullScale()} + 1;
  for (int i = 0; i < kHistogramBins; ++i) {
    const auto boundary = [&](int bin) {
      return (bin * span + kHistogramBins - 1) / kHistogramBins;
    };
    figures.histogram[i].first = static_cast<std::uint32_t>(boundary(i));
    figures.histogram[i].last = static_cast<std::uint32_t>(boundary(i + 1) - 1);
  }

  const std::size_t count = volume.CellCount();
  figures.cells = count;
  if (count == 0) return figures;
  figures.minimum = UINT32_MAX;
  // 65535^3 cells of up to 2^32 - 1 sum to below 2^81: 128 bits hold any sum exactly, where
  // 64 bits overflow on large 32-bit files.
  __extension__ unsigned __int128 sum = 0;
  volume.Visit([&](auto cells) {
    for (const std::uint32_t value : cells) {
      figures.minimum = std::min(figures.minimum, value);
      figures.maximum = std::max(figures.maximum, value);
      figures.zeroCells += value == 0;
      sum += value;
      ++figures.histogram[value * std::uint64_t{kHistogramBins} / span].cells;
    }
  });
  figures.mean = static_cast<double>(sum) / static_cast<double>(count);
  return figures;
}

}  // namespace voxloom
