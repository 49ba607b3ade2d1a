#include "cli/picture/preview_picture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/density_projection.h"

namespace voxloom::picture {
namespace {

constexpr Colour kBackground{24, 26, 32};
constexpr Colour kFrame{96, 100, 112};
constexpr Colour kText{230, 230, 230};
constexpr int kTextScale = 2;
constexpr int kMargin = 16;
constexpr int kGap = 6;

// A panel with the names of its axes: the horizontal one under its right end, the vertical
// one beside its top. Its cells are made only when it is drawn, so that the layout can be
// judged before any memory goes to them.
struct Labelled {
  std::string title;
  int width = 0;
  int height = 0;
  std::string across;
  std::string upwards;
  std::function<DensityImage()> cells;
};

int TextLine() { return RgbPicture::TextHeight("x", kTextScale); }
std::string UpLabel(const std::string& axis) { return "^\n" + axis; }
int AxisColumn(const Labelled& panel) {
  return RgbPicture::TextWidth(UpLabel(panel.upwards), kTextScale) + kGap;
}

// The size of a labelled panel drawn at `scale`, frame and labels included.
int BlockWidth(const Labelled& panel, int scale) {
  const int cells = AxisColumn(panel) + panel.width * scale + 1;
  return std::max({cells, RgbPicture::TextWidth(panel.title, kTextScale),
                   AxisColumn(panel) + RgbPicture::TextWidth(panel.across + " ->", kTextScale)});
}
int BlockHeight(const Labelled& panel, int scale) {
  return TextLine() + kGap + panel.height * scale + 2 + kGap + TextLine();
}

// Cells enlarged so that the longest side of the largest panel comes near `target` pixels.
int ScaleFor(const std::vector<Labelled>& panels, int target) {
  int longest = 1;
  for (const Labelled& panel : panels) {
    longest = std::max({longest, panel.width, panel.height});
  }
  return std::clamp(target / longest, 1, 64);
}

PreviewResult Failed(std::string reason) {
  PreviewResult result;
  result.reason = std::move(reason);
  return result;
}

// Lays the panels out in rows of `columns` and draws them.
PreviewResult Compose(const std::vector<Labelled>& panels, int columns, int scale) {
  const int rows = static_cast<int>((panels.size() + columns - 1) / columns);
  std::vector<std::int64_t> columnWidth(columns, 0), rowHeight(rows, 0);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    auto& width = columnWidth[i % columns];
    auto& height = rowHeight[i / columns];
    width = std::max<std::int64_t>(width, BlockWidth(panels[i], scale));
    height = std::max<std::int64_t>(height, BlockHeight(panels[i], scale));
  }
  std::int64_t width = kMargin, height = kMargin;
  for (const std::int64_t w : columnWidth) width += w + kMargin;
  for (const std::int64_t h : rowHeight) height += h + kMargin;
  if (width * height > kMaxPicturePixels) {
    return Failed("the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than the " + std::to_string(kMaxPicturePixels) +
                  " a preview draws");
  }

  PreviewResult result;
  result.scale = scale;
  result.picture.emplace(static_cast<int>(width), static_cast<int>(height), kBackground);
  RgbPicture& picture = *result.picture;
  int top = kMargin;
  for (int row = 0; row < rows; ++row) {
    int left = kMargin;
    for (int column = 0; column < columns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row) * columns + column;
      if (i >= panels.size()) break;
      const Labelled& panel = panels[i];
      const int cellsLeft = left + AxisColumn(panel) + 1;
      const int cellsTop = top + TextLine() + kGap + 1;
      const int cellsWidth = panel.width * scale;
      const int cellsHeight = panel.height * scale;
      picture.Write(panel.title, left, top, kTextScale, kText);
      picture.Fill(cellsLeft - 1, cellsTop - 1, cellsWidth + 2, cellsHeight + 2, kFrame);
      picture.Draw(panel.cells(), cellsLeft, cellsTop, scale);
      picture.Write(UpLabel(panel.upwards), left, cellsTop, kTextScale, kText);
      const std::string across = panel.across + " ->";
      picture.Write(
          across,
          std::max(cellsLeft, cellsLeft + cellsWidth - RgbPicture::TextWidth(across, kTextScale)),
          cellsTop + cellsHeight + 1 + kGap, kTextScale, kText);
      result.panels.push_back({panel.title, cellsLeft, cellsTop, cellsWidth, cellsHeight});
      left += static_cast<int>(columnWidth[column]) + kMargin;
    }
    top += static_cast<int>(rowHeight[row]) + kMargin;
  }
  result.ok = true;
  return result;
}

}  // namespace

PreviewResult DrawProjections(const DensityView& view) {
  if (view.CellCount() == 0) return Failed("the volume has no cells to show");
  const auto along = [&](ProjectionAxis axis) {
    return [&view, axis] { return ProjectMaximum(view, axis); };
  };
  const std::vector<Labelled> panels = {
      {"along z", view.xSize, view.ySize, "x", "y", along(ProjectionAxis::kZ)},
      {"along y", view.xSize, view.zSize, "x", "z", along(ProjectionAxis::kY)},
      {"along x", view.zSize, view.ySize, "z", "y", along(ProjectionAxis::kX)},
  };
  return Compose(panels, static_cast<int>(panels.size()), ScaleFor(panels, 256));
}

PreviewResult DrawSlices(const DensityView& view, std::int32_t wanted) {
  if (view.CellCount() == 0) return Failed("the volume has no cells to show");
  std::vector<Labelled> panels;
  for (const std::int32_t z : ChooseSlices(view.zSize, wanted)) {
    panels.push_back({"z = " + std::to_string(z), view.xSize, view.ySize, "x", "y",
                      [&view, z] { return SliceZ(view, z); }});
  }
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(panels.size()))));
  return Compose(panels, columns, ScaleFor(panels, 128));
}

}  // namespace voxloom::picture
