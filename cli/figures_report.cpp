/*
 * Renders the figures of a density input and the grid list of an OpenVDB file, each as text for
 * people or as one line of JSON. The text functions show names through ShownName and expect a
 * successful read, as they do not test for failure. The JSON functions keep the name's own bytes,
 * turn a failure into an object with an error member, and send every object through JsonLine. For
 * a volume without cells, both figure functions return before ComputeFigures is called.
 */
#include "cli/figures_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "cli/range_option.h"
#include "cli/shown_name.h"

namespace voxloom::cli {
namespace {

constexpr int kLongestBar = 40;

std::string Sizes(const std::array<std::int32_t, 3>& sizes) {
  return std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) + " x " +
         std::to_string(sizes[2]);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string RightAligned(std::uint64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  // A number wider than the column is kept whole rather than cut.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A JSON string, escaped as nlohmann's dump escapes it, but lossless where dump would throw.
void AppendJsonString(std::string& text, std::string_view string) {
  text.push_back('"');
  for (std::size_t i = 0; i < string.size();) {
    std::size_t valid = 0;
    // Extends the run over whole UTF-8 characters; a length of 0, at a malformed byte or at the
    // end of the string, stops it. Valid text is thus escaped in one piece, and only the bytes
    // between such runs are handled singly.
    while (const std::size_t length = Utf8CharacterLength(string.substr(i + valid))) {
      valid += length;
    }
    if (valid == 0) {
      // Python's surrogateescape form: U+DC80 to U+DCFF stand for the bytes 0x80 to 0xFF.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(string[i]));
      text.append(escape);
      ++i;
      continue;
    }
    const std::string quoted = nlohmann::json(std::string(string.substr(i, valid))).dump();
    // dump puts quotes around its result; copying from position 1 and two characters fewer drops
    // them, as this function writes its own pair around all the pieces.
    text.append(quoted, 1, quoted.size() - 2);
    i += valid;
  }
  text.push_back('"');
}

// value as its dump writes it, on one line, every string through AppendJsonString.
void AppendJson(std::string& text, const nlohmann::json& value) {
  // Containers are walked here instead of being dumped whole, because dump would apply its strict
  // UTF-8 check to strings nested at any depth and throw on a malformed one.
  if (value.is_string()) {
    AppendJsonString(text, value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    text.push_back('{');
    for (auto member = value.begin(); member != value.end(); ++member) {
      if (member != value.begin()) text.push_back(',');
      AppendJsonString(text, member.key());
      text.push_back(':');
      AppendJson(text, member.value());
    }
    text.push_back('}');
  } else if (value.is_array()) {
    text.push_back('[');
    for (auto element = value.begin(); element != value.end(); ++element) {
      if (element != value.begin()) text.push_back(',');
      AppendJson(text, *element);
    }
    text.push_back(']');
  } else {
    // What is left holds no string: numbers, booleans and null. dump writes a double that is not
    // finite as null, so the line stays valid JSON.
    text.append(value.dump());
  }
}

std::string JsonLine(const nlohmann::json& object) {
  std::string line;
  AppendJson(line, object);
  line.push_back('\n');
  return line;
}

std::string Triple(const std::array<double, 3>& values, const char* separator) {
  return FormatReal(values[0]) + separator + FormatReal(values[1]) + separator + FormatReal(values[2]);
}

std::string ValueType(const VdbGridInfo& grid) {
  return grid.valueType + (grid.savedAsHalf ? " saved as half" : "");
}

std::string GridLines(const VdbGridInfo& grid) {
  std::string text = "  " + ShownName(grid.name) + ": " + ValueType(grid) + ", " +
                     std::to_string(grid.activeVoxels) +
                     (grid.activeVoxels == 1 ? " active voxel" : " active voxels");
  // A grid without a box gets no " in ..." part; its line ends after the voxel count.
  if (const std::optional<VdbBox>& box = grid.activeBox) {
    std::array<std::int32_t, 3> sizes{};
    text += " in ";
    for (int axis = 0; axis < 3; ++axis) {
      // Both ends of the box belong to it, hence the 1: an axis from -2 to 5 is 8 voxels long.
      sizes[axis] = box->max[axis] - box->min[axis] + 1;
      text += (axis > 0 ? " x " : "") + std::to_string(box->min[axis]) + ".." +
              std::to_string(box->max[axis]);
    }
    text += " (" + Sizes(sizes) + ")";
  }
  text += "\n    voxel size " + Triple(grid.voxelSize, " x ") + ", index 0,0,0 at " +
          Triple(grid.origin, ",") + ", background " + grid.background + "\n";
  // For an axis-aligned grid the voxel size and origin above already tell the whole transform, so
  // the matrix is printed only for the others.
  if (!grid.axisAligned) {
    text += "    index to world:";
    for (int row = 0; row < 4; ++row) {
      text += " [";
      for (int column = 0; column < 4; ++column) {
        // The 16 values are stored row by row, so row 2, column 3 is element 11.
        text += (column > 0 ? " " : "") + FormatReal(grid.transform[row * 4 + column]);
      }
      text += "]";
    }
    text += "\n";
  }
  return text;
}

constexpr const char* kVdbFormat = "OpenVDB";

}  // namespace

std::string GridListText(const std::string& input, const VdbListing& listing) {
  const std::size_t count = listing.grids.size();
  std::string text = ShownName(input) + ": " + kVdbFormat + ", " + std::to_string(count) +
                     (count == 1 ? " grid\n" : " grids\n");
  for (const VdbGridInfo& grid : listing.grids) text += GridLines(grid);
  return text;
}

std::string GridListJson(const std::string& input, const VdbListing& listing) {
  nlohmann::json object = {{"file", input}, {"format", kVdbFormat}};
  // A failed listing ends here with name, format and error, and has no "grids" member. A sound
  // file without grids has an empty array instead, so a consumer can tell the two apart.
  if (!listing.outcome.ok()) {
    object["error"] = listing.outcome.reason;
    return JsonLine(object);
  }
  nlohmann::json grids = nlohmann::json::array();
  for (const VdbGridInfo& grid : listing.grids) {
    nlohmann::json matrix = nlohmann::json::array();
    for (int row = 0; row < 4; ++row) {
      // Cuts the flat matrix into four rows of four, so that the JSON holds nested arrays.
      matrix.push_back(std::vector<double>(grid.transform.begin() + row * 4,
                                           grid.transform.begin() + row * 4 + 4));
    }
    // The member is present for every grid, as null when there is no box, so that all grid objects
    // have the same keys.
    nlohmann::json box = nullptr;
    if (grid.activeBox) box = {{"min", grid.activeBox->min}, {"max", grid.activeBox->max}};
    grids.push_back({{"name", grid.name},
                     {"type", grid.valueType},
                     {"savedAsHalf", grid.savedAsHalf},
                     {"activeVoxels", grid.activeVoxels},
                     {"activeBox", std::move(box)},
                     {"voxelSize", grid.voxelSize},
                     {"origin", grid.origin},
                     {"transform", std::move(matrix)},
                     {"background", grid.background}});
  }
  object["grids"] = std::move(grids);
  return JsonLine(object);
}

std::string FiguresText(const std::string& input, const DensityInput& read) {
  const Volume& volume = read.Cells();
  std::string text = ShownName(input) + ": " + read.Format() + ", " + Sizes(read.Sizes());
  // Returning here also protects the bars below, whose lengths are divided by the count of the
  // fullest bin.
  if (volume.CellCount() == 0) {
    return text + ", no cells (POV-Ray accepts it and renders nothing)\n";
  }
  text += " cells of " + std::to_string(static_cast<int>(volume.Depth())) + " bits\n";
  const DensityFigures figures = ComputeFigures(volume);
  text += "  minimum " + std::to_string(figures.minimum) + ", maximum " +
          std::to_string(figures.maximum) + ", mean " + Fixed(figures.mean, 2) + "\n";
  text += "  zero cells: " + std::to_string(figures.zeroCells) + " of " +
          std::to_string(figures.cells) + " (" + Fixed(100 * figures.ZeroShare(), 1) + "%)\n";

  // The fullest bin sets the scale of the bars. With 100 cells in it, a bin of 37 gives (37 * 80 +
  // 100) / 200 = 15 characters, the nearest to 14.8, and the fullest itself gets 40. Doubling both
  // terms lets integer division round to nearest instead of down.
  std::uint64_t fullest = 0;
  for (const HistogramBin& bin : figures.histogram) fullest = std::max(fullest, bin.cells);
  // No cell value exceeds the full scale of the depth, so its digits are wide enough for both ends
  // of each bin: 3 columns at 8 bits, 5 at 16.
  const std::size_t valueWidth = std::to_string(volume.FullScale()).size();
  const std::size_t countWidth = std::to_string(fullest).size();
  for (const HistogramBin& bin : figures.histogram) {
    // Rounded to the nearest character, but never hiding a bin that has cells.
    std::uint64_t bar = (bin.cells * kLongestBar * 2 + fullest) / (2 * fullest);
    // With a fullest bin of 100, a bin of 1 cell rounds to (80 + 100) / 200 = 0 and is raised to 1
    // here.
    if (bin.cells > 0) bar = std::max<std::uint64_t>(bar, 1);
    text += "  " + RightAligned(bin.first, valueWidth) + " .. " +
            RightAligned(bin.last, valueWidth) + "  " + RightAligned(bin.cells, countWidth);
    text += bar > 0 ? " " + std::string(bar, '#') + "\n" : "\n";
  }
  return text;
}

std::string FiguresJson(const std::string& input, const DensityInput& read) {
  nlohmann::json object = {{"file", input}, {"format", read.Format()}};
  if (!read.Ok()) {
    object["error"] = read.Reason();
    // Places are counted from 1, so a line of 0 means that there is none, and both members are
    // left out.
    if (read.Line() > 0) {
      object["line"] = read.Line();
      object["column"] = read.Column();
    }
    return JsonLine(object);
  }
  const Volume& volume = read.Cells();
  // Sizes and cell count come before the test for no cells, so an empty volume still reports them.
  object["sizes"] = read.Sizes();
  object["cells"] = volume.CellCount();
  if (volume.CellCount() == 0) {
    // Every depth fits a file with no cells, so it has none to report, nor any figures.
    object["bits"] = nullptr;
    return JsonLine(object);
  }
  const DensityFigures figures = ComputeFigures(volume);
  object["bits"] = static_cast<int>(volume.Depth());
  object["minimum"] = figures.minimum;
  object["maximum"] = figures.maximum;
  object["mean"] = figures.mean;
  object["zeroCells"] = figures.zeroCells;
  // A fraction here, where the text form multiplies it by 100 to print a percentage.
  object["zeroShare"] = figures.ZeroShare();
  nlohmann::json bins = nlohmann::json::array();
  for (const HistogramBin& bin : figures.histogram) {
    bins.push_back({{"first", bin.first}, {"last", bin.last}, {"cells", bin.cells}});
  }
  object["histogram"] = std::move(bins);
  return JsonLine(object);
}

}  // namespace voxloom::cli
