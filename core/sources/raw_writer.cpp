/*
 * Pairs the byte count of a volume's cells with a callback that writes them, so the cells are
 * visited only when that callback runs.
 */
#include "core/sources/raw_writer.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "core/volume/detail/cell_bytes.h"

namespace voxloom {

FileContents RawContents(const Volume& volume) {
  return {static_cast<std::uint64_t>(volume.CellCount()) * BytesPerCell(volume.Depth()),
          [&volume](std::FILE* file) {
            return volume.Visit([file](auto cells) {
              return detail::WriteCellsInOrder(file, cells, std::endian::little);
            });
          }};
}

}  // namespace voxloom
