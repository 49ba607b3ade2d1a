// Feeds arbitrary bytes to the image stack as one file, a PNG (decoded by stb_image) or a TIFF
// (by libtiff, with its own checks of the directories and strips), told apart by their first
// bytes, and traps on a crash, a leak, an escaped exception or an outcome that breaks the
// source's promises. An 8-bit grey PNG that stb opens and libpng decodes too gives libpng's
// pixels, the image's top row as the slice's highest y.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sources/image_stack.h"
#include "core/volume/volume.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/png_read.h"

namespace {

using voxloom::fuzz::Check;

// Images of more pixels are only opened, so that a header claiming a huge picture costs
// nothing.
constexpr std::uint64_t kReadCells = std::uint64_t{1} << 16;

// True for an 8-bit grey PNG, as its first chunk (IHDR) says, whose pixels libpng's
// simplified reader gives unchanged: no chunk that makes it correct colours or gamma, nor
// transparency.
bool PlainGreyPng(std::string_view bytes) {
  for (const std::string_view chunk : {"gAMA", "cHRM", "iCCP", "sRGB", "tRNS", "sBIT"}) {
    if (bytes.find(chunk) != std::string_view::npos) return false;
  }
  return bytes.size() > 25 && bytes.starts_with("\x89PNG\r\n\x1a\n") &&
         bytes.substr(12, 4) == "IHDR" && bytes[24] == 8 && bytes[25] == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool restarting = (voxloom::fuzz::RestartInterruptedReads(), true);
  static_cast<void>(restarting);
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;
  const std::filesystem::path file = voxloom::fuzz::InputPath();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Without a channel, then with the one the last byte names (a colour image needs one).
  const std::array<std::optional<voxloom::ImageChannel>, 2> channels = {
      std::nullopt, static_cast<voxloom::ImageChannel>(size == 0 ? 0 : data[size - 1] % 5)};
  for (const std::optional<voxloom::ImageChannel> channel : channels) {
    const voxloom::OpenedImageStack stack = voxloom::OpenImageStack({&file, 1}, channel);
    const voxloom::OpenedSource& opened = stack.opened;
    Check(opened.outcome.ok() == (opened.source != nullptr), "a source exactly when ok");
    if (!opened.source) {
      Check(!opened.outcome.reason.empty(), "a refusal says why");
      continue;
    }
    const std::array<std::int32_t, 3> sizes = opened.source->Sizes();
    Check(sizes[0] >= 1 && sizes[1] >= 1 && sizes[2] >= 1, "sizes of at least 1");
    Check(stack.slicesPerFile.size() == 1 && stack.slicesPerFile[0] == sizes[2],
          "every slice is the file's");
    const std::uint64_t cells = std::uint64_t(sizes[0]) * sizes[1] * sizes[2];
    Check(cells <= voxloom::kMaxCells, "no more cells than can be held");
    if (cells > kReadCells) continue;
    const std::size_t sampleBytes = voxloom::SampleBytes(opened.source->Type());
    std::vector<std::byte> slice(static_cast<std::size_t>(sizes[0]) * sizes[1] * sampleBytes);
    std::vector<bool> read(static_cast<std::size_t>(sizes[2]));
    for (std::int32_t z = 0; z < sizes[2]; ++z) {
      voxloom::LoadResult failure;
      read[z] = opened.source->ReadSlice(z, slice, failure);
      Check(read[z] || !failure.reason.empty(), "a failed slice says why");
    }
    // The same pixels as libpng gives, where both read an 8-bit grey PNG whole.
    if (channel || opened.source->Type() != voxloom::SampleType::kU8 || !read[0] ||
        !PlainGreyPng(bytes)) {
      continue;
    }
    const std::optional<voxloom::test::Image> image = voxloom::test::ReadPng(file);
    if (!image) continue;
    Check(image->width == sizes[0] && image->height == sizes[1], "libpng's sizes");
    voxloom::LoadResult failure;
    Check(opened.source->ReadSlice(0, slice, failure), "the slice reads again");
    for (std::int32_t y = 0; y < sizes[1]; ++y) {
      for (std::int32_t x = 0; x < sizes[0]; ++x) {
        const std::uint8_t grey =
            image->rgb[3 * (static_cast<std::size_t>(sizes[1] - 1 - y) * sizes[0] + x)];
        Check(static_cast<std::uint8_t>(slice[static_cast<std::size_t>(y) * sizes[0] + x]) == grey,
              "libpng's pixel");
      }
    }
  }
  return 0;
}
