/*
 * Writes random voxel text and converts such text to df3 in the plainest way. The text starts with
 * the three sizes, then holds the values with x running fastest, then y, then z, an order that
 * writer and converter both keep. The layouts change only separators, line ends or the range of
 * values.
 */
#include "bench/bench_volumes.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/volume/voxel_volume.h"

namespace voxloom::bench {

const char* LayoutName(TextLayout layout) {
  // In the order of TextLayout.
  static constexpr const char* kNames[] = {
      "customary",         "CR LF line ends",   "one value per line", "a blank after each comma",
      "values -50 to 299", "values 0 to 9999"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(TextLayout::kWide) + 1);
  return kNames[static_cast<int>(layout)];
}

void WriteRandomVoxelText(const std::filesystem::path& path, int x, int y, int z, unsigned seed,
                          TextLayout layout) {
  std::mt19937 random(seed);
  const auto value = [&]() -> long {
    // The remainder, 0 to 349, becomes a signed long before 50 is taken off, giving -50 to 299; in
    // the generator's unsigned type 0 - 50 would wrap.
    if (layout == TextLayout::kSigned) return static_cast<long>(random() % 350) - 50;
    return static_cast<long>(random() % (layout == TextLayout::kWide ? 10000 : 256));
  };
  const char* const lineEnd = layout == TextLayout::kCrLf ? "\r\n" : "\n";
  const char* const between = layout == TextLayout::kOneValuePerLine  ? lineEnd
                              : layout == TextLayout::kBlankAfterComma ? ", "
                                                                      : ",";
  std::string line;
  std::ofstream out(path, std::ios::binary);
  out << x << ',' << y << ',' << z << lineEnd;
  for (int row = 0; row < y * z; ++row) {
    line.clear();
    for (int i = 0; i < x; ++i) {
      if (i > 0) line += between;
      line += std::to_string(value());
    }
    line += lineEnd;
    out << line;
  }
}

bool NaiveConvert(const std::filesystem::path& text, const std::filesystem::path& df3) {
  std::ifstream in(text);
  int x = 0, y = 0, z = 0;
  in >> x;
  in.ignore(1);
  in >> y;
  in.ignore(1);
  in >> z;
  VoxelVolume volume;
  volume.SetDims(x, y, z);
  volume.Resize(x, y, z);
  for (int k = 0; k < z; ++k) {
    for (int j = 0; j < y; ++j) {
      for (int i = 0; i < x; ++i) {
        int v = 0;
        // Drops the line end after the sizes, then the one comma or line end before each value;
        // extraction skips further white space, such as the LF of a CR LF.
        in.ignore(1);
        in >> v;
        volume.SetCell(i, j, k, static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v));
      }
    }
  }
  std::ofstream out(df3, std::ios::binary);
  // Each size goes out as two bytes, high byte first: 300 gives 1 and 44.
  for (const char byte : {x >> 8, x & 0xFF, y >> 8, y & 0xFF, z >> 8, z & 0xFF}) out.put(byte);
  for (int k = 0; k < z; ++k) {
    for (int j = 0; j < y; ++j) {
      for (int i = 0; i < x; ++i) out.put(static_cast<char>(*volume.GetCell(i, j, k)));
    }
  }
  // Closing flushes the buffered bytes, so a failed last write shows in the state tested next.
  out.close();
  return in && out;
}

}  // namespace voxloom::bench
