/*
 * Draws a volume as framed grey panels with titles and axis names, either three maximum
 * projections or a montage of z slices. ProjectionLayout or SliceLayout describes the panels,
 * Measure turns that into pixel sizes, and Compose calls Measure before it paints.
 * PreviewSizeProblem stops after Measure and passes a null volume, so nothing up to that point may
 * call a panel's cells function. Because both routes share the layouts and Measure, an early
 * refusal and the drawing judge the same size.
 */
#include "cli/picture/preview_picture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/analysis/projection.h"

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
  // Holds a plain pointer to the volume, so it may be called only while that volume lives, and not
  // when the layout was made with a null view.
  std::function<DensityImage()> cells;
};

int TextLine() { return RgbPicture::TextHeight("x", kTextScale); }
std::string UpLabel(const std::string& axis) { return "^\n" + axis; }
// BlockWidth reserves this strip and Compose skips it to find the cells, so both must take it from
// here.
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
  // From the top: title, gap, frame line, cells, frame line, gap, axis name. Compose places its
  // parts by the same sums, so a change here needs one there.
  return TextLine() + kGap + panel.height * scale + 2 + kGap + TextLine();
}

// Cells enlarged so that the longest side of the largest panel comes near `target` pixels.
int ScaleFor(const std::vector<Labelled>& panels, int target) {
  int longest = 1;
  for (const Labelled& panel : panels) {
    longest = std::max({longest, panel.width, panel.height});
  }
  // Whole division keeps the factor an integer: for a target of 256, a longest side of 100 gives
  // 2, one of 300 gives 0 and is raised to 1, and one of 1 is held at 64. Starting longest at 1
  // rules out division by zero.
  return std::clamp(target / longest, 1, 64);
}

PreviewResult Failed(std::string reason) {
  PreviewResult result;
  result.reason = std::move(reason);
  return result;
}

// The panels as laid out in rows of `columns`, each cell `scale` pixels wide.
struct Layout {
  std::vector<Labelled> panels;
  int columns = 1;
  int scale = 1;
};

// The picture's width and height, or why it cannot be drawn.
struct Extent {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::int64_t> columnWidth;
  std::vector<std::int64_t> rowHeight;
  std::string problem;
};

Extent Measure(const Layout& layout) {
  const std::vector<Labelled>& panels = layout.panels;
  const int columns = layout.columns;
  // Rounds up so that a part-filled last row counts: 5 panels in 3 columns give (5 + 2) / 3 = 2
  // rows. columns must be at least 1.
  const int rows = static_cast<int>((panels.size() + columns - 1) / columns);
  Extent extent;
  std::vector<std::int64_t>& columnWidth = extent.columnWidth;
  std::vector<std::int64_t>& rowHeight = extent.rowHeight;
  columnWidth.assign(columns, 0);
  rowHeight.assign(rows, 0);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    auto& width = columnWidth[i % columns];
    auto& height = rowHeight[i / columns];
    width = std::max<std::int64_t>(width, BlockWidth(panels[i], layout.scale));
    height = std::max<std::int64_t>(height, BlockHeight(panels[i], layout.scale));
  }
  std::int64_t& width = extent.width;
  std::int64_t& height = extent.height;
  width = kMargin;
  height = kMargin;
  // One margin comes first and one follows each column: widths 100 and 50 give 16 + 116 + 66 =
  // 198.
  for (const std::int64_t w : columnWidth) width += w + kMargin;
  for (const std::int64_t h : rowHeight) height += h + kMargin;
  // Both sides are at least 16, so a product within the limit also leaves each small enough for
  // the int casts in Compose.
  if (width * height > kMaxPicturePixels) {
    extent.problem = "the picture would be " + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels, more than the " +
                     std::to_string(kMaxPicturePixels) + " a preview draws";
  }
  return extent;
}

// Lays the panels out and draws them.
PreviewResult Compose(const Layout& layout) {
  const Extent extent = Measure(layout);
  if (!extent.problem.empty()) return Failed(extent.problem);
  const std::vector<Labelled>& panels = layout.panels;
  const int columns = layout.columns, scale = layout.scale;
  const int rows = static_cast<int>(extent.rowHeight.size());
  const std::int64_t width = extent.width, height = extent.height;
  const std::vector<std::int64_t>& columnWidth = extent.columnWidth;
  const std::vector<std::int64_t>& rowHeight = extent.rowHeight;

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
      // The frame is a filled rectangle reaching one pixel past the cells on each side; Draw then
      // covers its inside, so the order matters.
      picture.Fill(cellsLeft - 1, cellsTop - 1, cellsWidth + 2, cellsHeight + 2, kFrame);
      // The image is a temporary, so one panel's cells are freed before the next panel's are made.
      picture.Draw(panel.cells(), cellsLeft, cellsTop, scale);
      picture.Write(UpLabel(panel.upwards), left, cellsTop, kTextScale, kText);
      const std::string across = panel.across + " ->";
      // Right-aligned with the cells, but a name wider than they are starts at their left edge
      // instead of running back into the upward label.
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

// The panels of a volume of these sizes; their cells come from view, which only drawing needs.
Layout ProjectionLayout(const std::array<std::int32_t, 3>& sizes, const Volume* view) {
  const auto along = [view](ProjectionAxis axis) {
    return [view, axis] { return ProjectMaximum(*view, axis); };
  };
  // Each width and height must match the image its function makes, since Measure reserves room by
  // these numbers while Draw goes by the image.
  Layout layout{{
      {"along z", sizes[0], sizes[1], "x", "y", along(ProjectionAxis::kZ)},
      {"along y", sizes[0], sizes[2], "x", "z", along(ProjectionAxis::kY)},
      {"along x", sizes[2], sizes[1], "z", "y", along(ProjectionAxis::kX)},
  }};
  layout.columns = static_cast<int>(layout.panels.size());
  layout.scale = ScaleFor(layout.panels, 256);
  return layout;
}

Layout SliceLayout(const std::array<std::int32_t, 3>& sizes, std::int32_t wanted,
                   const Volume* view) {
  Layout layout;
  for (const std::int32_t z : ChooseSlices(sizes[2], wanted)) {
    layout.panels.push_back({"z = " + std::to_string(z), sizes[0], sizes[1], "x", "y",
                             [view, z] { return SliceZ(*view, z); }});
  }
  // The rounded-up root makes the grid nearly square: 7 slices give 3 columns and so 3 rows.
  layout.columns =
      static_cast<int>(std::ceil(std::sqrt(static_cast<double>(layout.panels.size()))));
  layout.scale = ScaleFor(layout.panels, 128);
  return layout;
}

}  // namespace

std::string PreviewSizeProblem(const std::array<std::int32_t, 3>& sizes,
                               std::optional<std::int32_t> slices) {
  if (sizes[0] <= 0 || sizes[1] <= 0 || sizes[2] <= 0) return {};
  return Measure(slices ? SliceLayout(sizes, *slices, nullptr) : ProjectionLayout(sizes, nullptr))
      .problem;
}

PreviewResult DrawProjections(const Volume& volume) {
  if (volume.CellCount() == 0) return Failed("the volume has no cells to show");
  // The layout keeps only the volume's address, which is enough because Compose finishes all
  // drawing before it returns.
  return Compose(ProjectionLayout(volume.Sizes(), &volume));
}

PreviewResult DrawSlices(const Volume& volume, std::int32_t wanted) {
  if (volume.CellCount() == 0) return Failed("the volume has no cells to show");
  return Compose(SliceLayout(volume.Sizes(), wanted, &volume));
}

}  // namespace voxloom::picture
