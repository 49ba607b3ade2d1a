#include "cli/scene_command.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/output_file.h"
#include "cli/output_naming.h"
#include "cli/usage.h"
#include "core/density_scene.h"
#include "core/df3_reader.h"

namespace voxloom::cli {
namespace {

namespace fs = std::filesystem;

struct SceneOptions {
  std::string input;
  std::string output;
  std::int32_t pad = 0;
};

// The df3 file as the scene names it: relative to the scene's folder (the working folder for
// standard output), since POV-Ray is started there; absolute when no relative path leads there.
std::string NameFromScene(const std::string& df3, const std::string& scene) {
  std::error_code error;
  const fs::path folder =
      scene == kStandardStream ? fs::current_path(error) : fs::absolute(scene, error).parent_path();
  const fs::path relative = fs::relative(df3, folder, error);
  if (error || relative.empty()) return fs::absolute(df3, error).string();
  return relative.string();
}

// The error lines of a scene that could not be written, empty when it was.
std::string WriteScene(const SceneOptions& options) {
  const Df3ReadResult read = ReadDf3(options.input);
  if (!read.ok) return FileMessage(options.input, read.reason);
  SceneSettings settings;
  settings.densityFile = NameFromScene(options.input, options.output);
  if (options.output != kStandardStream) {
    settings.sceneFile = fs::path(options.output).filename().string();
  }
  const DensityView view = read.volume.View();
  settings.sizes = {view.xSize, view.ySize, view.zSize};
  settings.bits = view.Bits();
  settings.border = options.pad;
  const SceneResult scene = MakeScene(settings);
  if (!scene.ok) return FileMessage(options.input, scene.reason);
  const std::string failure =
      SaveOutputFile(options.output, {scene.text.size(), [&](std::FILE* stream) {
                       return std::fwrite(scene.text.data(), 1, scene.text.size(), stream) ==
                              scene.text.size();
                     }});
  return failure.empty() ? "" : ProgramMessage(failure);
}

ExitStatus RunScene(const CLI::App& command, const SceneOptions& options) {
  if (const std::string error = OverwritesItsInput(options.input, options.output);
      !error.empty()) {
    return ReportUsageError(command, error);
  }
  EndOnInterruptBetweenWrites();
  return ReportErrors(WriteScene(options));
}

}  // namespace

Subcommand AddSceneCommand(CLI::App& program) {
  auto options = std::make_shared<SceneOptions>();
  CLI::App* command = program.add_subcommand(
      "scene",
      "Write a POV-Ray scene that renders a df3 file as emitting media in a box of its shape; "
      "render it from the scene's folder with povray +ISCENE");
  command->add_option("DF3", options->input, "The df3 file the scene shows")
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
  return {command, [command, options] { return RunScene(*command, *options); }};
}

}  // namespace voxloom::cli
