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
  while (in >> std::ws && in.peek() == '#') {
    std::string comment;
    std::getline(in, comment);
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

int Image::Brightest(int left, int top, int right, int bottom) const {
  int brightest = 0;
  for (int y = top; y < bottom; ++y) {
    const auto row = rgb.begin() + 3 * (y * width + left);
    brightest = std::max<int>(brightest, *std::max_element(row, row + 3 * (right - left)));
  }
  return brightest;
}

double Image::MeanBrightness(int left, int top, int right, int bottom) const {
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    for (int i = 3 * (y * width + left); i < 3 * (y * width + right); ++i) sum += rgb[i];
  }
  return sum / (3.0 * (right - left) * (bottom - top));
}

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
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size()))) {
    return std::nullopt;
  }
  return image;
}

bool PovrayInstalled() { return std::string_view(VOXLOOM_POVRAY) != ""; }

RenderOutcome RenderDf3(const std::filesystem::path& df3, const std::filesystem::path& workDir) {
  const std::filesystem::path scene = workDir / "render.pov";
  const std::filesystem::path picture = workDir / "render.ppm";
  std::filesystem::remove(picture);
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

  RenderOutcome outcome;
  outcome.povray = RunProcess({VOXLOOM_POVRAY, "+I" + scene.string(), "+O" + picture.string(),
                               "+FP", "+W" + std::to_string(kRenderWidth),
                               "+H" + std::to_string(kRenderHeight), "-D", "-V"},
                              60s, {"HOME=" + workDir.string()});
  for (const char c : outcome.povray.output) {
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

}  // namespace voxloom::test
