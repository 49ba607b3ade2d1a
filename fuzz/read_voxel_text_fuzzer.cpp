// Feeds arbitrary bytes to every reader of voxel text the way a file reaches it, in each layout
// (commas or blanks, with or without comments), and traps on any difference from the reference
// reader, which knows nothing of their code: the window's read, every depth of whole numbers
// and of real values through a range, the finding of the range, each on one thread with a read
// buffer of a few bytes (so that fields straddle buffers), split into tiny chunks over
// threads, and through a pipe; and the block parsers of every value kind on the raw bytes.
// What was loaded is then saved for real and read back at every depth, padded and flipped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/df3/df3_reader.h"
#include "core/df3/df3_writer.h"
#include "core/text/text_layout.h"
#include "core/text/voxel_text_reader.h"
#include "core/volume/transforms.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/read_outcome.h"
#include "tests/support/reference_comparison.h"
#include "tests/support/test_files.h"

namespace {

using voxloom::fuzz::Check;

using voxloom::Volume;
using voxloom::CellDepth;
using voxloom::ParallelReadSettings;
using voxloom::fuzz::InputPath;

// Small grids keep the zero fill and the comparisons of every cell of some 25 reads cheap.
constexpr std::size_t kFuzzCellLimit = std::size_t{1} << 12;

// True when the save of volume must succeed: sizes in 0..65535, and every declared cell in the
// grid (none at all when a size is 0).
bool SaveMustSucceed(const voxloom::VoxelVolume& volume) {
  if (!voxloom::MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim())) return false;
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Saves the window's volume to memory and for real, through the safe replace, and checks that
// both decide as its sizes and grid call for, and that a success wrote exactly the header and
// the declared cells, row by row.
void CheckSave(const voxloom::VoxelVolume& volume) {
  char* bytes = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&bytes, &length);
  if (memory == nullptr) return;
  const voxloom::SaveResult saved = voxloom::WriteDf3(memory, volume);
  std::fclose(memory);
  const std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
  Check(saved.ok() == SaveMustSucceed(volume) && saved.ok() == saved.reason.empty(), "save outcome");
  if (!saved.ok()) {
    Check(length == 0, "a refused save wrote nothing");
  } else {
    const auto header = *voxloom::MakeDf3Header(volume.XDim(), volume.YDim(), volume.ZDim());
    const std::uint64_t cells = std::uint64_t(volume.XDim()) * std::uint64_t(volume.YDim()) *
                                std::uint64_t(volume.ZDim());
    Check(length == header.size() + cells &&
              std::memcmp(bytes, header.data(), header.size()) == 0,
          "saved header");
    const char* row = bytes + header.size();
    const auto rowLength = static_cast<std::size_t>(volume.XDim());
    for (std::int32_t z = 0; cells != 0 && z < volume.ZDim(); ++z) {
      for (std::int32_t y = 0; y < volume.YDim(); ++y, row += rowLength) {
        Check(std::memcmp(row, volume.VoxelData().data() + volume.CellIndex(0, y, z),
                          rowLength) == 0,
              "saved row");
      }
    }
  }
  const std::filesystem::path path = voxloom::fuzz::ScratchFolder() / "window.df3";
  const voxloom::SaveResult real = voxloom::WriteDf3(path, volume);
  Check(real.ok() == saved.ok(), "a save to a file decides as one to a stream");
  if (real.ok()) {
    const std::vector<std::uint8_t> file = voxloom::test::ReadBytes(path);
    Check(file.size() == length && std::memcmp(file.data(), bytes, length) == 0,
          "the file holds what the stream got");
  }
}

// The deep volume saved for real and read back by the df3 reader: its sizes, its depth and
// every cell.
void CheckDeepSave(const Volume& volume, const char* name) {
  const std::filesystem::path path = voxloom::fuzz::ScratchFolder() / name;
  const voxloom::SaveResult saved = voxloom::WriteDf3(path, volume);
  Check(saved.ok(), "a deep volume of at most 65535 cells a side saves: " + saved.reason);
  const voxloom::Df3ReadResult read = voxloom::ReadDf3(path);
  Check(read.ok(), "a saved df3 reads back: " + read.reason);
  const auto& sizes = read.sizes;
  Check(sizes[0] == volume.XSize() && sizes[1] == volume.YSize() && sizes[2] == volume.ZSize(),
        "sizes read back");
  // With no cells POV-Ray takes the empty body as 4 bytes a cell.
  if (volume.CellCount() == 0) return;
  Check(read.depth == volume.Depth(), "depth read back");
  for (std::size_t i = 0; i < volume.CellCount(); ++i) {
    Check(read.volume.CellValue(i) == volume.CellValue(i), "cell read back");
  }
}

// The padded volume has every size 2 * border larger, the cells moved by border and zeros
// around them; flipped, (x, y, z) holds what (x, Y - 1 - y, z) held.
void CheckTransforms(const Volume& volume, std::int32_t border) {
  const std::optional<Volume> padded = voxloom::PadVolume(volume, border);
  Check(padded.has_value(), "a small volume pads");
  const std::int32_t nx = volume.XSize(), ny = volume.YSize(), nz = volume.ZSize();
  Check(padded->XSize() == nx + 2 * border && padded->YSize() == ny + 2 * border &&
            padded->ZSize() == nz + 2 * border && padded->Depth() == volume.Depth(),
        "padded sizes");
  const auto index = [](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t sx,
                        std::int32_t sy) {
    return (static_cast<std::size_t>(z) * sy + y) * sx + x;
  };
  const std::int32_t px = padded->XSize(), py = padded->YSize(), pz = padded->ZSize();
  for (std::int32_t z = 0; z < pz; ++z) {
    for (std::int32_t y = 0; y < py; ++y) {
      for (std::int32_t x = 0; x < px; ++x) {
        const std::int32_t ix = x - border, iy = y - border, iz = z - border;
        const bool inside = ix >= 0 && ix < nx && iy >= 0 && iy < ny && iz >= 0 && iz < nz;
        const std::uint32_t expected = inside ? volume.CellValue(index(ix, iy, iz, nx, ny)) : 0;
        Check(padded->CellValue(index(x, y, z, px, py)) == expected, "padded cell");
      }
    }
  }
  Volume flipped = std::move(*voxloom::PadVolume(volume, 0));
  voxloom::FlipY(flipped);
  for (std::int32_t z = 0; z < nz; ++z) {
    for (std::int32_t y = 0; y < ny; ++y) {
      for (std::int32_t x = 0; x < nx; ++x) {
        Check(flipped.CellValue(index(x, y, z, nx, ny)) ==
                  volume.CellValue(index(x, ny - 1 - y, z, nx, ny)),
              "flipped cell");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool restarting = (voxloom::fuzz::RestartInterruptedReads(), true);
  static_cast<void>(restarting);
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The cuts, the read buffer and the range are taken from the input, so that the fuzzer
  // explores them too; the first range has equal ends.
  voxloom::test::ReaderTrial trial;
  trial.cellLimit = kFuzzCellLimit;
  trial.chunkSize = 1 + (size == 0 ? 0u : data[size - 1] % 97u);
  trial.threads = 2;
  trial.readBufferSize = voxloom::kMinReadBufferSize + (size == 0 ? 0u : data[0] % 61u);
  trial.range = {-1.5, -1.5 + (size < 2 ? 1.0 : 0.25 * data[1])};
  // Every layout; those with comments only where a # may begin one.
  const bool hash = text.find('#') != std::string_view::npos;
  for (const voxloom::TextLayout layout : {voxloom::TextLayout{false, false}, {false, true},
                                           {true, false}, {true, true}}) {
    if (layout.comments && !hash) continue;
    trial.layout = layout;
    const std::string readers = voxloom::test::ReadersDifference(InputPath(), text, trial);
    Check(readers.empty(), readers);
    const std::string parsers = voxloom::test::BlockParsersDifference(text, layout);
    Check(parsers.empty(), parsers);
  }

  ParallelReadSettings one = ParallelReadSettings::OneThread();
  one.readBufferSize = trial.readBufferSize;
  const auto window = voxloom::test::ReadWith(InputPath(), one, kFuzzCellLimit);
  CheckSave(window.volume);
  for (const CellDepth depth : {CellDepth::k8, CellDepth::k16, CellDepth::k32}) {
    Volume volume(depth, kFuzzCellLimit);
    voxloom::LoadResult loaded = voxloom::ReadVoxelText(InputPath(), volume, trial.range, one);
    if (!loaded.ok()) {
      volume = Volume(depth, kFuzzCellLimit);
      loaded = voxloom::ReadVoxelText(InputPath(), volume, one);
    }
    if (!loaded.ok()) continue;
    if (volume.XSize() <= 65535 && volume.YSize() <= 65535 && volume.ZSize() <= 65535) {
      CheckDeepSave(volume, "deep.df3");
    }
    if (volume.CellCount() <= kFuzzCellLimit / 4) CheckTransforms(volume, size < 3 ? 1 : data[2] % 3);
  }
  return 0;
}
