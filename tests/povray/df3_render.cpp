/*
 * Runs POV-Ray as a child process and decodes the picture it writes. RenderDf3 generates a scene
 * around a density file, while RenderScene takes one that already exists; both then go through
 * RenderToPpm, which builds the command line, tidies the output text and hands the picture to
 * ReadPpm. A failed render shows in the outcome's fields, so callers check the exit status and the
 * image themselves.
 */
#include "tests/povray/df3_render.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>

namespace voxloom::test {
namespace {

using namespace std::chrono_literals;

// Reads the next whitespace-separated header token of a PPM, skipping '#' comments.
bool ReadHeaderNumber(std::istream& in, int& value) {
  // Loops because comment lines can follow one another. At the end of input there is no '#' to
  // see, so the extraction below fails and gives false.
  while (in >> std::ws && in.peek() == '#') {
    std::string comment;
    std::getline(in, comment);
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

std::optional<Image> ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Image image;
  int maxValue = 0;
  if (!(in >> magic) || magic != "P6" || !ReadHeaderNumber(in, image.width) ||
      !ReadHeaderNumber(in, image.height) || !ReadHeaderNumber(in, maxValue) ||
      maxValue != 255 || image.width <= 0 || image.height <= 0) {
    return std::nullopt;
  }
  in.get();  // the single whitespace byte that ends the header
  image.rgb.resize(static_cast<std::size_t>(3 * image.width * image.height));
  // A file cut short fails here, so a partly filled image is never returned.
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size()))) {
    return std::nullopt;
  }
  return image;
}

bool PovrayInstalled() { return std::string_view(VOXLOOM_POVRAY) != ""; }

namespace {

// Renders scene to picture (a PPM) at the test size with no display, POV-Ray started in
// folder, and gathers what it said and drew.
RenderOutcome RenderToPpm(const std::filesystem::path& scene, const std::filesystem::path& picture,
                          const std::filesystem::path& folder,
                          const std::vector<std::string>& options = {}) {
  // Renders into one folder reuse the picture's name; a leftover would pass for the result of a
  // run that drew nothing.
  std::filesystem::remove(picture);
  RenderOutcome outcome;
  std::vector<std::string> command = {VOXLOOM_POVRAY, "+I" + scene.string(),
                                      "+O" + picture.string(), "+FP",
                                      "+W" + std::to_string(kRenderWidth),
                                      "+H" + std::to_string(kRenderHeight), "-D", "-V"};
  // POV-Ray takes options in order, so the caller's can override those above.
  command.insert(command.end(), options.begin(), options.end());
  outcome.povray = RunProcess(command, 60s, {"HOME=" + folder.string()}, folder);
  for (const char c : outcome.povray.output) {
    // The cast matters: isspace is undefined for negative char values.
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!blank) {
      outcome.messages += c;
    } else if (!outcome.messages.empty() && outcome.messages.back() != ' ') {
      outcome.messages += ' ';
    }
  }
  outcome.image = ReadPpm(picture);
  return outcome;
}

}  // namespace

// The view is 4/3 wide and 1 high, so 160 by 120 pixels give 120 per unit, and the box starts (4/3
// - 1) / 2 * 120 = 20 columns in. The density file's path is made absolute because POV-Ray runs in
// workDir.
RenderOutcome RenderDf3(const std::filesystem::path& df3, const std::filesystem::path& workDir) {
  const std::filesystem::path scene = workDir / "render.pov";
  // Emission only and no light: a cell of density d glows with d / 255 of full white.
  std::ofstream(scene) << "camera { orthographic location <0.5, 0.5, -3> look_at <0.5, 0.5, 0>\n"
                          "  right x * 4 / 3 up y }\n"
                          "background { rgb 0 }\n"
                          "box { 0, 1\n"
                          "  pigment { rgbt 1 }\n"
                          "  hollow\n"
                          "  interior { media { emission 1\n"
                          "    density { density_file df3 \""
                       << std::filesystem::absolute(df3).string()
                       << "\" interpolate 0 } } }\n"
                          "}\n";
  return RenderToPpm(scene, workDir / "render.ppm", workDir);
}

RenderOutcome RenderScene(const std::filesystem::path& scene,
                          const std::vector<std::string>& options) {
  // Made absolute first, since a bare file name has an empty parent path.
  const std::filesystem::path folder = std::filesystem::absolute(scene).parent_path();
  return RenderToPpm(scene.filename(), folder / (scene.stem().string() + ".ppm"), folder,
                     options);
}

}  // namespace voxloom::test
