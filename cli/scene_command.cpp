#include "cli/subcommand.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/output.h"
#include "cli/sequence_pattern.h"
#include "cli/shown_name.h"
#include "cli/usage.h"
#include "cli/vdb_options.h"
#include "core/analysis/scene.h"
#include "core/df3/df3_reader.h"
#include "core/save/save.h"
#include "core/system/utf8_path.h"

namespace voxloom::cli {
namespace {

namespace fs = std::filesystem;

struct SceneOptions {
  std::string input;
  std::string output;
  std::int32_t pad = 0;
  std::optional<std::string> vdb;  // --vdb: the OpenVDB file that places the box
  std::string grid;                // --grid of it
  VdbOptions read;                 // --bbox, --component and --z-up it was read with
};

// Puts the box where the grid of the OpenVDB file that the df3 data was converted from lies,
// once the data's sizes are known to be the grid's; the error lines otherwise.
std::string PlaceByGrid(const SceneOptions& options, SceneSettings& settings) {
  const std::string& vdb = *options.vdb;
  VdbPlacement placement;
  const OpenedSource opened = OpenVdbGrid(vdb, VdbChoice(options.read, options.grid), &placement);
  if (!opened.outcome.ok()) return FileMessage(vdb, opened.outcome.reason);
  const std::array<std::int32_t, 3> voxels = opened.source->Sizes();
  const std::int32_t border = settings.border;
  const std::array<std::int32_t, 3>& cells = settings.sizes;
  if (cells[0] - 2 * border != voxels[0] || cells[1] - 2 * border != voxels[1] ||
      cells[2] - 2 * border != voxels[2]) {
    return FileMessage(options.input,
                       "its data is " + std::to_string(cells[0] - 2 * border) + " x " +
                           std::to_string(cells[1] - 2 * border) + " x " +
                           std::to_string(cells[2] - 2 * border) + " cells, the grid of " +
                           QuotedName(vdb) + " " + std::to_string(voxels[0]) + " x " +
                           std::to_string(voxels[1]) + " x " + std::to_string(voxels[2]) +
                           " voxels: give scene the --grid, --bbox and --z-up that convert was "
                           "given");
  }
  settings.place = ScenePlace{placement.min, placement.max};
  return {};
}

// The cells held at once while a df3 file is surveyed: 1 Mi cells, a few MiB.
constexpr std::size_t kBandCells = std::size_t{1} << 20;

// True when the scene goes to a stream rather than to a file of a folder, which POV-Ray would
// then be started from.
bool SceneGoesToAStream(const std::string& scene) {
  return scene == kStandardStream || SavesIntoAStream(PathOfUtf8(scene));
}

// The df3 file as the scene names it: relative to the scene's folder (the working folder for
// a stream), since POV-Ray is started there; absolute when no relative path leads there.
std::string NameFromScene(const std::string& df3, const std::string& scene) {
  std::error_code error;
  const fs::path folder = SceneGoesToAStream(scene) ? fs::current_path(error)
                                                    : fs::absolute(PathOfUtf8(scene), error).parent_path();
  const fs::path relative = fs::relative(PathOfUtf8(df3), folder, error);
  if (error || relative.empty()) return GenericUtf8OfPath(fs::absolute(PathOfUtf8(df3), error));
  return GenericUtf8OfPath(relative);
}

// One df3 file's sizes and depth with the light of its cells, read in bands; the error lines
// when it cannot be read.
struct SurveyedDf3 {
  Df3ReadResult read;
  SceneLight light;
  std::string error;
};

SurveyedDf3 Survey(const std::string& df3, const Df3SizeCheck& checkSizes) {
  SceneSurvey survey;
  SurveyedDf3 surveyed{
      ReadDf3InBands(
          PathOfUtf8(df3), kBandCells, [&](const Df3Band& band) { survey.Add(band); }, checkSizes),
      {},
      {}};
  if (!surveyed.read.ok()) surveyed.error = FileMessage(df3, surveyed.read.reason);
  surveyed.light = survey.Finish();
  return surveyed;
}

// What the scene shows: one df3 file, or every frame of a numbered sequence.
struct SceneInput {
  SceneSettings settings;
  // The file whose data touches a face, for the warning.
  std::string touching;
  std::string error;
};

std::string SizesText(const std::array<std::uint16_t, 3>& sizes) {
  return std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) + " x " +
         std::to_string(sizes[2]);
}

// The check that refuses a df3 file from its header when no scene could show it, before its
// cells are surveyed.
Df3SizeCheck SceneCheck(SceneSettings& settings) {
  return [&settings](const std::array<std::uint16_t, 3>& sizes) {
    settings.sizes = {sizes[0], sizes[1], sizes[2]};
    return SceneProblem(settings);
  };
}

SceneInput OneFile(const SceneOptions& options, SceneSettings settings) {
  SceneInput input;
  settings.densityFile = NameFromScene(options.input, options.output);
  const SurveyedDf3 surveyed = Survey(options.input, SceneCheck(settings));
  if (!surveyed.error.empty()) {
    input.error = surveyed.error;
    return input;
  }
  settings.bits = static_cast<int>(surveyed.read.depth);
  settings.light = surveyed.light;
  input.settings = settings;
  if (surveyed.light.touchesFace) input.touching = options.input;
  return input;
}

// The frames of a sequence: every file of the pattern's folder that the pattern names, which
// must run without a gap and share their sizes, since one box holds them all.
SceneInput Frames(const SceneOptions& options, SceneSettings settings, const fs::path& folder,
                  const SequencePattern& pattern) {
  SceneInput input;
  std::map<std::size_t, std::string> frames;
  std::error_code error;
  const fs::path listed = folder.empty() ? fs::path(".") : folder;
  for (fs::directory_iterator entry(listed, error), end; !error && entry != end;
       entry.increment(error)) {
    if (const auto number = pattern.NumberOf(Utf8OfPath(entry->path().filename()))) {
      frames.emplace(*number, Utf8OfPath(folder / entry->path().filename()));
    }
  }
  if (error) {
    input.error = FileMessage(options.input, "the folder " + Utf8OfPath(listed) +
                                                 " could not be read: " + error.message());
    return input;
  }
  if (frames.empty()) {
    input.error = FileMessage(options.input, "no file in " + Utf8OfPath(listed) +
                                                 " is named by this pattern");
    return input;
  }
  const std::size_t first = frames.begin()->first, last = frames.rbegin()->first;
  // POV-Ray numbers frames with 32-bit integers.
  if (last > INT32_MAX) {
    input.error = FileMessage(frames.rbegin()->second,
                              "POV-Ray numbers its frames up to " + std::to_string(INT32_MAX));
    return input;
  }
  if (frames.size() != last - first + 1) {
    std::size_t missing = first;
    while (frames.count(missing) != 0) ++missing;
    input.error = FileMessage(Utf8OfPath(folder / PathOfUtf8(pattern.Format(missing))),
                              "this frame is missing between frames " + std::to_string(first) +
                                  " and " + std::to_string(last));
    return input;
  }

  // The folder as the scene names it; the pattern's own text around the number follows.
  std::string prefix = NameFromScene(Utf8OfPath(listed), options.output);
  prefix = prefix == "." ? "" : prefix + "/";
  settings.densityFile = prefix + Utf8OfPath(PathOfUtf8(options.input).filename());
  settings.frames = SceneFrames{prefix + pattern.Before(), pattern.After(),
                                static_cast<int>(pattern.Width()), pattern.ZeroPadded(),
                                static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
  std::optional<std::array<std::uint16_t, 3>> shared;
  int bits = 0;
  for (const auto& [number, path] : frames) {
    const Df3SizeCheck sceneCheck = SceneCheck(settings);
    SurveyedDf3 surveyed = Survey(path, [&](const std::array<std::uint16_t, 3>& sizes) {
      if (shared && *shared != sizes) {
        return "the frame has " + SizesText(sizes) + " cells, frame " + std::to_string(first) +
               " " + SizesText(*shared) + ": the frames of one scene share one box";
      }
      shared = sizes;
      return sceneCheck(sizes);
    });
    if (!surveyed.error.empty()) {
      input.error = surveyed.error;
      return input;
    }
    const int frameBits = static_cast<int>(surveyed.read.depth);
    bits = number == first || bits == frameBits ? frameBits : 0;
    surveyed.light.frame = static_cast<std::int64_t>(number);
    if (surveyed.light.touchesFace && input.touching.empty()) input.touching = path;
    settings.light.Merge(surveyed.light);
  }
  settings.bits = bits;
  input.settings = settings;
  return input;
}

// The error and warning lines of a scene; the error lines are empty when it was written.
struct SceneOutcome {
  std::string errors;
  std::string warnings;
};

SceneOutcome WriteScene(const SceneOptions& options,
                        const std::optional<SequencePattern>& pattern) {
  SceneSettings settings;
  if (!SceneGoesToAStream(options.output)) {
    settings.sceneFile = Utf8OfPath(PathOfUtf8(options.output).filename());
  }
  settings.border = options.pad;
  const SceneInput input =
      pattern ? Frames(options, settings, PathOfUtf8(options.input).parent_path(), *pattern)
              : OneFile(options, settings);
  if (!input.error.empty()) return {input.error, {}};
  SceneSettings placed = input.settings;
  if (options.vdb) {
    if (std::string error = PlaceByGrid(options, placed); !error.empty()) return {error, {}};
  }
  const SceneResult scene = MakeScene(placed);
  if (!scene.ok) return {FileMessage(options.input, scene.reason), {}};
  const std::string& text = scene.text;
  if (std::string failure =
          SaveOutputFile(NamedOutput(options.output), {text.size(), [&text](std::FILE* stream) {
                           return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
                         }});
      !failure.empty()) {
    return {std::move(failure), {}};
  }
  if (input.touching.empty()) return {};
  return {{},
          FileMessage(input.touching,
                      "warning: data touches a face, which POV-Ray's interpolation wraps onto "
                      "the opposite face as a bright line; convert --pad 1 adds a border that "
                      "stops it (then scene --pad 1)")};
}

ExitStatus RunScene(const CLI::App& command, const SceneOptions& options) {
  if (const std::string error = NamesNoOutput(options.output); !error.empty()) {
    return ReportUsageError(command, error);
  }
  if (const std::string error = OverwritesItsInput(options.input, options.output);
      !error.empty()) {
    return ReportUsageError(command, error);
  }
  std::optional<SequencePattern> pattern;
  if (SequencePattern::LooksLikePattern(options.input)) {
    std::string why;
    if (SequencePattern::LooksLikePattern(Utf8OfPath(PathOfUtf8(options.input).parent_path()))) {
      return ReportUsageError(command, "DF3 " + options.input +
                                           ": the frame number belongs in the file's name, not "
                                           "in its folder");
    }
    pattern = SequencePattern::Parse(Utf8OfPath(PathOfUtf8(options.input).filename()), why);
    if (!pattern) return ReportUsageError(command, "DF3 " + options.input + ": " + why);
    if (const std::string error = OverwritesAFrame(options.input, *pattern, options.output);
        !error.empty()) {
      return ReportUsageError(command, error);
    }
  }
  EndOnInterruptBetweenWrites();
  const SceneOutcome outcome = WriteScene(options, pattern);
  if (!outcome.warnings.empty()) std::fputs(outcome.warnings.c_str(), stderr);
  return ReportErrors(outcome.errors);
}

}  // namespace

Subcommand AddSceneCommand(CLI::App& program) {
  auto options = std::make_shared<SceneOptions>();
  CLI::App* command = program.add_subcommand(
      "scene",
      "Write a POV-Ray scene that renders a df3 file, or a numbered sequence of them, as "
      "emitting media in a box of its shape, the emission chosen from the data; render it from "
      "the scene's folder with povray +ISCENE");
  command
      ->add_option("DF3", options->input,
                   "The df3 file the scene shows, or a numbered sequence such as "
                   "frames/f%04d.df3: then the scene renders each file of the folder that the "
                   "pattern names as one frame of an animation (povray +KFI.. +KFF.., as its "
                   "first lines say)")
      ->type_name("")
      ->required();
  command
      ->add_option("-o,--output", options->output, "The scene to write, or - for standard output")
      ->type_name("SCENE")
      ->required();
  command
      ->add_option("--pad", options->pad,
                   "DF3 has a border of N zero cells on every face, as convert --pad N adds: "
                   "the box grows around the data, which keeps its place and size")
      ->type_name("N")
      ->check(CLI::Range(0, 32767));
  CLI::Option* vdb = command
      ->add_option("--vdb", options->vdb,
                   "DF3 was converted from this OpenVDB file (a sequence: from any of its "
                   "frames, all converted with one --bbox): the box is sized and placed where "
                   "the grid lies in the file's world, so that the scenes of several grids and "
                   "frames line up")
      ->type_name("FILE");
  command->add_option("--grid", options->grid, "The grid of --vdb that DF3 holds (default: as convert chooses it)")
      ->type_name("NAME");
  AddVdbOptions(*command, options->read, false);
  for (const char* name : {"--grid", "--bbox", "--component", "--z-up"}) {
    command->get_option(name)->needs(vdb);
  }
  return {command, [command, options] { return RunScene(*command, *options); }};
}

}  // namespace voxloom::cli
