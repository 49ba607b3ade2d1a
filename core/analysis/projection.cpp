/*
 * Flattens a volume into two-dimensional images, as the largest value along an axis or as one z
 * layer, and picks the layers for a set of slices. Both image makers start from BlankImage and
 * turn rows upside down, because the view's vertical axis grows upwards while row 0 is at the top.
 */
#include "core/analysis/projection.h"

#include <algorithm>

namespace voxloom {
namespace {

DensityImage BlankImage(int width, int height, std::uint32_t fullScale) {
  DensityImage image;
  image.width = width;
  image.height = height;
  image.fullScale = fullScale;
  image.values.assign(static_cast<std::size_t>(width) * height, 0);
  return image;
}

}  // namespace

DensityImage ProjectMaximum(const Volume& volume, ProjectionAxis axis) {
  if (volume.CellCount() == 0) return BlankImage(0, 0, volume.FullScale());
  const std::int32_t nx = volume.XSize(), ny = volume.YSize(), nz = volume.ZSize();
  const int width = axis == ProjectionAxis::kX ? nz : nx;
  const int height = axis == ProjectionAxis::kY ? nz : ny;
  DensityImage image = BlankImage(width, height, volume.FullScale());
  volume.Visit([&](auto cells) {
    // index follows the cells' storage order, x fastest, then y, then z, so the loops must stay
    // nested this way.
    std::size_t index = 0;
    for (std::int32_t z = 0; z < nz; ++z) {
      for (std::int32_t y = 0; y < ny; ++y) {
        for (std::int32_t x = 0; x < nx; ++x, ++index) {
          // These suit kZ; the other two axes each replace one of them. With ny = 4, y = 0 lands
          // in row 3, the bottom one.
          int column = x, row = ny - 1 - y;
          if (axis == ProjectionAxis::kY) row = nz - 1 - z;
          if (axis == ProjectionAxis::kX) column = z;
          std::uint32_t& pixel = image.values[static_cast<std::size_t>(row) * width + column];
          pixel = std::max<std::uint32_t>(pixel, cells[index]);
        }
      }
    }
  });
  return image;
}

DensityImage SliceZ(const Volume& volume, std::int32_t z) {
  DensityImage image = BlankImage(volume.XSize(), volume.YSize(), volume.FullScale());
  for (std::int32_t y = 0; y < volume.YSize(); ++y) {
    for (std::int32_t x = 0; x < volume.XSize(); ++x) {
      image.values[static_cast<std::size_t>(volume.YSize() - 1 - y) * volume.XSize() + x] =
          volume.CellValue(volume.CellIndex(x, y, z));
    }
  }
  return image;
}

std::vector<std::int32_t> ChooseSlices(std::int32_t zSize, std::int32_t wanted) {
  std::vector<std::int32_t> layers;
  if (zSize <= 0) return layers;
  if (wanted <= 0 || wanted >= zSize) {
    for (std::int32_t z = 0; z < zSize; ++z) layers.push_back(z);
  } else if (wanted == 1) {
    layers.push_back((zSize - 1) / 2);
  } else {
    // Rounded to the nearest layer; the steps are at least one layer apart since wanted < zSize.
    for (std::int32_t i = 0; i < wanted; ++i) {
      // Adding half the divisor before dividing rounds to nearest: for 10 layers and 3 wanted, i =
      // 1 gives (18 + 2) / 4 = 5, and the slices are 0, 5 and 9.
      const std::int64_t numerator = std::int64_t{i} * (zSize - 1) * 2 + (wanted - 1);
      layers.push_back(static_cast<std::int32_t>(numerator / (2 * std::int64_t{wanted - 1})));
    }
  }
  return layers;
}

}  // namespace voxloom
