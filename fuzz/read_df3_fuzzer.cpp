// Feeds arbitrary bytes to the df3 reader the way a file reaches it, and traps unless it judges
// the length as POV-Ray does: sound exactly when the bytes after the 6-byte header are 1, 2 or
// 4 per cell, with the cells kept as they stand. The same bytes come through a pipe, which must
// give what the file gives, and then endless zeros, of which the reader may take no more than
// the header allows. Every sound volume then goes through the figures, the histogram, the
// three projections, every slice, the preview pictures and the projections written as PNG
// and decoded by libpng, the banded read and the scene's survey of its bands, each checked against a walk
// over every cell; and the scene's rule of what it accepts against a statement of its own.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/picture/preview_picture.h"
#include "core/analysis/figures.h"
#include "core/analysis/projection.h"
#include "core/analysis/scene.h"
#include "core/df3/df3_reader.h"
#include "core/picture/png_file.h"
#include "core/save/save.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/pipe_feed.h"
#include "tests/support/png_read.h"

namespace {

using voxloom::fuzz::Check;

// Headers claiming more cells are judged by their length alone, so that walks stay cheap.
constexpr std::uint64_t kWalkedCells = std::uint64_t{1} << 12;

// The input's cells as they stand after its header.
struct FileCells {
  std::array<std::uint16_t, 3> sizes{};
  int bytesPerCell = 1;
  const std::uint8_t* cells = nullptr;
};

// The value of cell (x, y, z), read from the bytes as POV-Ray does: most significant first.
std::uint32_t CellAt(const FileCells& volume, std::int32_t x, std::int32_t y,
                     std::int32_t z) {
  const std::size_t index =
      (static_cast<std::size_t>(z) * volume.sizes[1] + y) * volume.sizes[0] + x;
  std::uint32_t value = 0;
  for (int b = 0; b < volume.bytesPerCell; ++b) {
    value = value << 8 | volume.cells[index * volume.bytesPerCell + b];
  }
  return value;
}

// The sizes of the projection along the axis, as documented: kZ x right and y up, kY x right
// and z up, kX z right and y up.
std::array<std::int32_t, 2> ProjectionSizes(const FileCells& volume,
                                            voxloom::ProjectionAxis axis) {
  const std::int32_t nx = volume.sizes[0], ny = volume.sizes[1], nz = volume.sizes[2];
  return {axis == voxloom::ProjectionAxis::kX ? nz : nx,
          axis == voxloom::ProjectionAxis::kY ? nz : ny};
}

// Pixel (column, row) of the projection along the axis, row 0 at the top: the brightest cell
// on the line behind it.
std::uint32_t Brightest(const FileCells& volume, voxloom::ProjectionAxis axis,
                        std::int32_t column, std::int32_t row) {
  const std::int32_t up = ProjectionSizes(volume, axis)[1] - 1 - row;
  const std::int32_t depth = axis == voxloom::ProjectionAxis::kZ   ? volume.sizes[2]
                             : axis == voxloom::ProjectionAxis::kY ? volume.sizes[1]
                                                                   : volume.sizes[0];
  std::uint32_t brightest = 0;
  for (std::int32_t d = 0; d < depth; ++d) {
    const std::uint32_t v = axis == voxloom::ProjectionAxis::kZ   ? CellAt(volume, column, up, d)
                            : axis == voxloom::ProjectionAxis::kY ? CellAt(volume, column, d, up)
                                                                  : CellAt(volume, d, up, column);
    brightest = std::max(brightest, v);
  }
  return brightest;
}

// The figures, projections and slices of the volume read, against the input's bytes.
void CheckFigures(const FileCells& volume, const voxloom::Volume& view) {
  const voxloom::DensityFigures figures = voxloom::ComputeFigures(view);
  const std::uint32_t fullScale = volume.bytesPerCell == 1   ? 0xFFu
                                  : volume.bytesPerCell == 2 ? 0xFFFFu
                                                             : 0xFFFFFFFFu;
  Check(view.FullScale() == fullScale, "full scale");
  const std::int32_t nx = volume.sizes[0], ny = volume.sizes[1], nz = volume.sizes[2];
  Check(figures.cells == std::uint64_t(nx) * ny * nz, "cells counted");
  if (figures.cells == 0) {
    // Sizes such as 0 x 65535 x 65535 hold nothing to walk, nor to project.
    for (const auto axis : {voxloom::ProjectionAxis::kZ, voxloom::ProjectionAxis::kY,
                            voxloom::ProjectionAxis::kX}) {
      const voxloom::DensityImage image = voxloom::ProjectMaximum(view, axis);
      Check(image.width == 0 && image.height == 0 && image.values.empty(), "empty projection");
    }
    return;
  }

  // The histogram recounted: bin i holds the values v with floor(10 v / (fullScale + 1)) == i,
  // and the bins tile 0..fullScale.
  std::array<std::uint64_t, voxloom::kHistogramBins> bins{};
  std::uint64_t zeros = 0;
  std::uint32_t smallest = UINT32_MAX, largest = 0;
  for (std::int32_t z = 0; z < nz; ++z) {
    for (std::int32_t y = 0; y < ny; ++y) {
      for (std::int32_t x = 0; x < nx; ++x) {
        const std::uint32_t v = CellAt(volume, x, y, z);
        ++bins[v * std::uint64_t{voxloom::kHistogramBins} / (std::uint64_t{fullScale} + 1)];
        zeros += v == 0;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
      }
    }
  }
  std::uint64_t next = 0;
  for (int i = 0; i < voxloom::kHistogramBins; ++i) {
    const voxloom::HistogramBin& bin = figures.histogram[i];
    Check(bin.first == next && bin.last >= bin.first, "bins tile the scale");
    Check(bin.cells == bins[i], "bin recounted");
    next = std::uint64_t{bin.last} + 1;
  }
  Check(next == std::uint64_t{fullScale} + 1, "the last bin ends at full scale");
  Check(figures.zeroCells == zeros, "zero cells");
  Check(figures.minimum == smallest && figures.maximum == largest, "minimum and maximum");
  Check(figures.mean >= figures.minimum && figures.mean <= figures.maximum, "mean");

  // Every pixel of every projection against the line of cells behind it.
  for (const auto axis :
       {voxloom::ProjectionAxis::kZ, voxloom::ProjectionAxis::kY, voxloom::ProjectionAxis::kX}) {
    const voxloom::DensityImage image = voxloom::ProjectMaximum(view, axis);
    const auto [width, height] = ProjectionSizes(volume, axis);
    Check(image.width == width && image.height == height && image.fullScale == fullScale,
          "projection sizes");
    for (std::int32_t row = 0; row < height; ++row) {
      for (std::int32_t column = 0; column < width; ++column) {
        Check(image.At(column, row) == Brightest(volume, axis, column, row), "projection pixel");
      }
    }
  }
  for (std::int32_t z = 0; z < nz; ++z) {
    const voxloom::DensityImage slice = voxloom::SliceZ(view, z);
    Check(slice.width == nx && slice.height == ny, "slice sizes");
    for (std::int32_t row = 0; row < ny; ++row) {
      for (std::int32_t column = 0; column < nx; ++column) {
        Check(slice.At(column, row) == CellAt(volume, column, ny - 1 - row, z), "slice pixel");
      }
    }
  }
}

// The grey a picture shows a value in: black for 0, white for the full scale, the nearest of
// the 256 levels between.
std::uint8_t Grey(std::uint32_t value, std::uint32_t fullScale) {
  return static_cast<std::uint8_t>(std::lround(value * 255.0 / fullScale));
}

// What one panel of a preview must show: its cells, and the value of each.
struct PanelCells {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::function<std::uint32_t(std::int32_t column, std::int32_t row)> value;
};

// A drawn preview: in each panel every pixel of every cell (a square of the preview's scale) in
// the cell's grey.
void CheckPreview(const voxloom::picture::PreviewResult& preview,
                  const std::vector<PanelCells>& expected, std::uint32_t fullScale) {
  Check(preview.ok && preview.picture.has_value(), "a preview is drawn: " + preview.reason);
  const auto& drawn = *preview.picture;
  const std::vector<std::uint8_t>& rgb = drawn.Bytes();
  Check(preview.panels.size() == expected.size(), "panels");
  const int scale = preview.scale;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const voxloom::picture::Panel& panel = preview.panels[i];
    const PanelCells& cells = expected[i];
    Check(scale >= 1 && panel.width == cells.width * scale && panel.height == cells.height * scale &&
              panel.left >= 0 && panel.top >= 0 && panel.left + panel.width <= drawn.Width() &&
              panel.top + panel.height <= drawn.Height(),
          "panel place");
    for (std::int32_t row = 0; row < cells.height; ++row) {
      for (std::int32_t column = 0; column < cells.width; ++column) {
        const std::uint8_t grey = Grey(cells.value(column, row), fullScale);
        for (std::int32_t y = row * scale; y < (row + 1) * scale; ++y) {
          const std::size_t at =
              3 * (static_cast<std::size_t>(panel.top + y) * drawn.Width() + panel.left +
                   column * scale);
          Check(std::all_of(rgb.begin() + at, rgb.begin() + at + 3 * scale,
                            [grey](std::uint8_t channel) { return channel == grey; }),
                "preview pixel");
        }
      }
    }
  }
}

// The cells of a panel in grey, one pixel each, encoded as a PNG file by the core, saved and
// decoded by libpng: every pixel in its cell's grey. (A whole preview, hundreds of thousands of
// pixels, takes the encoder a hundred times as long as all the rest of an input.)
void CheckPng(const PanelCells& cells, std::uint32_t fullScale) {
  std::vector<std::uint8_t> rgb;
  for (std::int32_t row = 0; row < cells.height; ++row) {
    for (std::int32_t column = 0; column < cells.width; ++column) {
      rgb.insert(rgb.end(), 3, Grey(cells.value(column, row), fullScale));
    }
  }
  const voxloom::PngFile png = voxloom::EncodePng(cells.width, cells.height, rgb);
  Check(png.ok, "a picture is encoded: " + png.reason);
  const std::filesystem::path path = voxloom::fuzz::ScratchFolder() / "picture.png";
  const voxloom::SaveResult saved = voxloom::SaveFile(path, png.Contents());
  Check(saved.ok(), "a picture is saved: " + saved.reason);
  const std::optional<voxloom::test::Image> image = voxloom::test::ReadPng(path);
  Check(image && image->width == cells.width && image->height == cells.height, "PNG sizes");
  Check(image->rgb == rgb, "every PNG pixel");
}

// The previews of a small volume: its three projections, and a montage of z slices (`wanted`
// of them, every one for 0), whose panels name their layers; and the projections through PNG.
void CheckPreviews(const FileCells& volume, const voxloom::Volume& view, std::int32_t wanted) {
  using voxloom::ProjectionAxis;
  std::vector<PanelCells> projections;
  for (const ProjectionAxis axis : {ProjectionAxis::kZ, ProjectionAxis::kY, ProjectionAxis::kX}) {
    const auto [width, height] = ProjectionSizes(volume, axis);
    projections.push_back({width, height, [&volume, axis](std::int32_t column, std::int32_t row) {
                             return Brightest(volume, axis, column, row);
                           }});
  }
  CheckPreview(voxloom::picture::DrawProjections(view), projections, view.FullScale());
  for (const PanelCells& projection : projections) CheckPng(projection, view.FullScale());

  const std::int32_t nx = volume.sizes[0], ny = volume.sizes[1], nz = volume.sizes[2];
  const voxloom::picture::PreviewResult slices = voxloom::picture::DrawSlices(view, wanted);
  Check(slices.ok, "slices are drawn: " + slices.reason);
  // As many layers as wanted (every one for 0 or more than there are), rising, from the first
  // to the last.
  const std::size_t count = wanted == 0 || wanted >= nz ? static_cast<std::size_t>(nz) : wanted;
  Check(slices.panels.size() == count, "slices drawn");
  std::vector<PanelCells> layers;
  std::int32_t previous = -1;
  for (const voxloom::picture::Panel& panel : slices.panels) {
    Check(panel.title.starts_with("z = "), "a slice names its layer");
    const std::int32_t z = std::atoi(panel.title.c_str() + 4);
    Check(z > previous && z < nz, "slices rise through the layers");
    previous = z;
    layers.push_back({nx, ny, [&volume, ny, z](std::int32_t column, std::int32_t row) {
                        return CellAt(volume, column, ny - 1 - row, z);
                      }});
  }
  if (count >= 2) {
    Check(slices.panels.front().title == "z = 0" &&
              slices.panels.back().title == "z = " + std::to_string(nz - 1),
          "slices from the first layer to the last");
  }
  CheckPreview(slices, layers, view.FullScale());
}

// The scene's rule as its header states it: a volume with cells, a border that leaves data
// inside it on every axis, and names of plain ASCII without control characters.
bool SceneAccepts(const voxloom::SceneSettings& settings) {
  for (const std::int32_t size : settings.sizes) {
    if (size <= 0 || settings.border < 0 || size - 2 * settings.border < 1) return false;
  }
  const auto plain = [](const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
  };
  return plain(settings.densityFile) &&
         (!settings.frames || (plain(settings.frames->before) && plain(settings.frames->after)));
}

// A scene for the volume's sizes, with a border, names and frames taken from the input: made
// exactly when the rule accepts it, SceneProblem giving the refusal's reason; a scene made
// names its density file as a POV-Ray string, with quotes and backslashes escaped.
void CheckScene(const std::array<std::uint16_t, 3>& sizes, int bits,
                const voxloom::SceneLight& light, const std::uint8_t* data, std::size_t size) {
  const std::uint8_t pick = data[size - 1];
  const char odd = static_cast<char>(data[size / 2]);
  voxloom::SceneSettings settings;
  settings.sizes = {sizes[0], sizes[1], sizes[2]};
  settings.bits = bits;
  settings.light = light;
  settings.border = pick % 4;
  // One byte from the input in each name: plain often enough, and often not.
  settings.densityFile = std::string("cloud") + odd + ".df3";
  settings.sceneFile = std::string("scene") + static_cast<char>(data[0]) + ".pov";
  if (pick & 0x10) {
    settings.frames = voxloom::SceneFrames{"f", std::string(1, odd) + ".df3", pick % 5,
                                           (pick & 0x20) != 0, 1, 1 + pick % 7};
  }
  const voxloom::SceneResult scene = voxloom::MakeScene(settings);
  Check(scene.ok == SceneAccepts(settings), "the scene accepts and refuses as stated");
  Check(voxloom::SceneProblem(settings) == scene.reason, "SceneProblem says why");
  Check(scene.ok ? scene.reason.empty() && !scene.text.empty()
                 : !scene.reason.empty() && scene.text.empty(),
        "a scene or a reason");
  if (scene.ok && !settings.frames) {
    std::string quoted = "\"";
    for (const char c : settings.densityFile) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    Check(scene.text.find(quoted + '"') != std::string::npos, "the scene names its file");
  }
}

// The banded read of a sound volume, from the file and through a pipe: every cell handed over
// once with its value, in bands of whole rows of at most bandCells cells (one row at least),
// each band in every layer from z = 0 up before the next; the outcome of the whole read with
// no cells kept. The scene's survey of the bands says a face is touched exactly when a cell
// on one of the six faces holds density; its light is returned.
voxloom::SceneLight CheckBands(const std::filesystem::path& path, const FileCells& volume,
                               std::size_t bandCells) {
  const std::int32_t nx = volume.sizes[0], ny = volume.sizes[1], nz = volume.sizes[2];
  std::vector<std::uint8_t> visits(static_cast<std::size_t>(nx) * ny * nz, 0);
  voxloom::SceneSurvey survey;
  // As if a band of no rows had just ended in the last layer.
  std::int32_t lastY0 = 0, lastZ = nz - 1, lastRows = 0;
  const auto visit = [&](const voxloom::Df3Band& band) {
    survey.Add(band);
    const voxloom::Df3Rows& rows = band.rows;
    const bool sameBand = band.y0 == lastY0 && band.z == lastZ + 1;
    const bool nextBand = band.y0 == lastY0 + lastRows && band.z == 0 && lastZ == nz - 1;
    Check(sameBand || nextBand, "band order");
    Check(band.volumeSizes == std::array<std::int32_t, 3>{nx, ny, nz}, "band sizes");
    Check(rows.xSize == nx && rows.zSize == 1 && rows.bytesPerCell == volume.bytesPerCell &&
              rows.ySize >= 1 && band.y0 + rows.ySize <= ny &&
              (rows.ySize == 1 || static_cast<std::size_t>(rows.ySize) * nx <= bandCells),
          "band shape");
    if (sameBand) Check(rows.ySize == lastRows, "rows of a band in every layer");
    lastY0 = band.y0;
    lastZ = band.z;
    lastRows = rows.ySize;
    for (std::int32_t r = 0; r < rows.ySize; ++r) {
      for (std::int32_t x = 0; x < nx; ++x) {
        const std::size_t index =
            (static_cast<std::size_t>(band.z) * ny + band.y0 + r) * nx + x;
        ++visits[index];
        Check(rows.Value(static_cast<std::size_t>(r) * nx + x) ==
                  CellAt(volume, x, band.y0 + r, band.z),
              "band cell");
      }
    }
  };
  const voxloom::Df3ReadResult banded = voxloom::ReadDf3InBands(path, bandCells, visit);
  Check(banded.ok() && banded.volume.CellCount() == 0 && banded.sizes == volume.sizes &&
            voxloom::BytesPerCell(banded.depth) == static_cast<std::size_t>(volume.bytesPerCell),
        "banded outcome: " + banded.reason);
  Check(std::all_of(visits.begin(), visits.end(), [](std::uint8_t n) { return n == 1; }),
        "every cell once");
  bool face = false;
  for (std::int32_t z = 0; z < nz; ++z) {
    for (std::int32_t y = 0; y < ny; ++y) {
      for (std::int32_t x = 0; x < nx; ++x) {
        const bool onFace =
            x == 0 || x == nx - 1 || y == 0 || y == ny - 1 || z == 0 || z == nz - 1;
        face = face || (onFace && CellAt(volume, x, y, z) != 0);
      }
    }
  }
  const voxloom::SceneLight light = survey.Finish();
  Check(light.touchesFace == face, "a face touched");
  return light;
}

// The same bytes through a pipe, which has no length to look at first: the same outcome.
void CheckPipe(const std::uint8_t* data, std::size_t size, const voxloom::Df3ReadResult& file) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::uint64_t cells = std::uint64_t(file.sizes[0]) * file.sizes[1] * file.sizes[2];
  {
    voxloom::test::PipeFeed pipe(bytes);
    const voxloom::Df3ReadResult read = voxloom::ReadDf3(pipe.Path());
    if (cells > voxloom::kMaxCells) {
      // With no length to judge first, a header claiming more cells than can be held is
      // refused before any of its body is read.
      Check(!read.ok() && read.failure == voxloom::Df3Failure::kNoMemory,
            "a pipe claiming more than can be held is refused: " + read.reason);
      return;
    }
    Check(read.ok() == file.ok() && read.failure == file.failure, "a pipe gives the outcome of the file");
    // Only a file's whole length is known: a pipe is not read beyond the longest body.
    Check(read.reason == file.reason || (size > 6 && size - 6 > 4 * cells),
          "a pipe gives the reason of the file: " + read.reason + " / " + file.reason);
    bool sameCells = read.sizes == file.sizes && read.depth == file.depth &&
                     read.volume.Sizes() == file.volume.Sizes();
    for (std::size_t i = 0; sameCells && i < read.volume.CellCount(); ++i) {
      sameCells = read.volume.CellValue(i) == file.volume.CellValue(i);
    }
    Check(sameCells, "a pipe gives the cells of the file");
  }
  // Endless zeros after the bytes: the read ends, refusing the length, having taken no more
  // than the longest body the header allows, a pipe's capacity and a read's chunk.
  if (size < 6 || cells > kWalkedCells) return;
  const std::uint64_t bound = 6 + 4 * cells + (std::uint64_t{256} << 10);
  voxloom::test::PipeFeed endless(bytes, bound + (std::uint64_t{256} << 10));
  const voxloom::Df3ReadResult read = voxloom::ReadDf3(endless.Path());
  const std::uint64_t sent = endless.Finish();
  Check(!read.ok() && read.failure == voxloom::Df3Failure::kBadLength,
        "a pipe longer than its header allows is refused: " + read.reason);
  Check(sent <= bound, "a pipe is read no further than its header allows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool restarting = (voxloom::fuzz::RestartInterruptedReads(), true);
  static_cast<void>(restarting);
  if (!voxloom::fuzz::WriteInput(data, size)) return 0;
  const voxloom::Df3ReadResult read = voxloom::ReadDf3(voxloom::fuzz::InputPath());
  CheckPipe(data, size, read);
  if (size < 6) {
    Check(!read.ok() && read.failure == voxloom::Df3Failure::kShortHeader, "short header");
    return 0;
  }
  const std::array<std::uint16_t, 3> sizes = {static_cast<std::uint16_t>(data[0] << 8 | data[1]),
                                              static_cast<std::uint16_t>(data[2] << 8 | data[3]),
                                              static_cast<std::uint16_t>(data[4] << 8 | data[5])};
  Check(read.sizes == sizes, "sizes");
  const std::optional<int> bytesPerCell = voxloom::InferDf3BytesPerCell(sizes, size - 6);
  Check(read.ok() == bytesPerCell.has_value(), "length judged");
  if (!read.ok()) {
    Check(read.failure == voxloom::Df3Failure::kBadLength, "length refused");
    Check(read.reason == voxloom::Df3LengthProblem(sizes, size) && !read.reason.empty(),
          "length reason");
    return 0;
  }
  Check(voxloom::BytesPerCell(read.depth) == static_cast<std::size_t>(*bytesPerCell),
        "bytes per cell");
  const FileCells file{sizes, *bytesPerCell, data + 6};
  const std::uint64_t cells = std::uint64_t(sizes[0]) * sizes[1] * sizes[2];
  Check(read.volume.CellCount() == cells, "every cell held");
  if (cells > kWalkedCells) {
    CheckScene(sizes, 8 * *bytesPerCell, {}, data, size);
    return 0;
  }
  for (std::size_t i = 0; i < cells; ++i) {
    const auto x = static_cast<std::int32_t>(i % sizes[0]);
    const auto y = static_cast<std::int32_t>(i / sizes[0] % sizes[1]);
    const auto z = static_cast<std::int32_t>(i / sizes[0] / sizes[1]);
    Check(read.volume.CellValue(i) == CellAt(file, x, y, z), "cells as they stand");
  }
  CheckFigures(file, read.volume);
  const int bits = 8 * *bytesPerCell;
  if (cells == 0) {
    CheckScene(sizes, bits, {}, data, size);
    return 0;
  }
  const std::size_t bandCells = 1 + data[size - 1] % 64u;
  const voxloom::SceneLight light = CheckBands(voxloom::fuzz::InputPath(), file, bandCells);
  const voxloom::test::PipeFeed pipe(std::string(reinterpret_cast<const char*>(data), size));
  CheckBands(pipe.Path(), file, bandCells);
  CheckScene(sizes, bits, light, data, size);
  // Pictures of volumes whose longest side is a few dozen cells, and of at most 16 slices, so
  // that each stays under a million pixels; drawing one costs more than all the rest, so one
  // input in four is drawn.
  const std::uint8_t picked = data[size / 3];
  const std::int32_t wanted = picked % 17;
  if (picked < 64 && std::max({sizes[0], sizes[1], sizes[2]}) <= 64 &&
      (wanted > 0 || sizes[2] <= 16)) {
    CheckPreviews(file, read.volume, wanted);
  }
  return 0;
}
