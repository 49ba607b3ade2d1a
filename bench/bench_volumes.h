#pragma once

#include <filesystem>

namespace voxloom::bench {

// The forms a voxel text takes in the wild, for the reader's speed on each.
enum class TextLayout {
  kCustomary,        // a row of x values 0..255 per line, commas between them
  kCrLf,             // the same with Windows line ends
  kOneValuePerLine,  // a column of values
  kBlankAfterComma,  // "12, 7, 255", as some exporters write
  kSigned,           // values -50..299, left for the cell to clamp
  kWide,             // values 0..9999, as 12-bit data left for the cell to clamp
};

// A few words naming the layout.
const char* LayoutName(TextLayout layout);

// Writes an x * y * z volume of random values as voxel text in the layout: the sizes on the
// first line, then the values.
void WriteRandomVoxelText(const std::filesystem::path& path, int x, int y, int z, unsigned seed,
                          TextLayout layout = TextLayout::kCustomary);

// The converter anyone would write first, the baseline of the benchmarks: formatted
// extraction, one checked cell at a time, one put per byte. False when a stream failed.
bool NaiveConvert(const std::filesystem::path& text, const std::filesystem::path& df3);

}  // namespace voxloom::bench
