/*
 * Adds the preview subcommand and runs it on one input. Parsing fills a PreviewOptions, RunPreview
 * turns that into a mapping and an input format and refuses bad combinations, and Preview then
 * reads the cells, draws them, encodes the drawing as PNG and saves it. Each stage starts only
 * once the one before it has succeeded. Problems with the command line end as usage errors, while
 * those met during the work come back as text, where an empty string means success.
 */
#include "cli/subcommand.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/density_input.h"
#include "cli/deep_conversion.h"
#include "cli/diagnostics.h"
#include "cli/interruption.h"
#include "cli/output.h"
#include "cli/picture/preview_picture.h"
#include "cli/read_input.h"
#include "cli/usage.h"
#include "core/picture/png_file.h"
#include "core/process/usable_cpus.h"

namespace voxloom::cli {
namespace {

struct PreviewOptions {
  std::string input;
  std::string output;
  // Each --slices given, 0 for every slice; the last one counts, and none draws projections.
  std::vector<std::int32_t> slices;
  MappingOptions mapping;  // --depth and --range
  SourceOptions source;    // --raw and --skip

  std::optional<std::int32_t> Slices() const {
    return slices.empty() ? std::nullopt : std::optional(slices.back());
  }
};

// The error lines of a preview that failed, empty when the picture was written.
std::string Preview(const PreviewOptions& options, const InputFormat& format,
                    const DeepMapping& mapping) {
  // A picture too large to draw is refused from a df3 file's header, before its cells are read.
  const DensityInput read = DensityInput::Read(
      options.input, UsableCpuCount(), {}, format, mapping,
      [&](const std::array<std::uint16_t, 3>& sizes) {
        return picture::PreviewSizeProblem({sizes[0], sizes[1], sizes[2]}, options.Slices());
      });
  // The cells may be drawn only after this check.
  if (!read.Ok()) return read.Error();
  // The notes go out before the drawing starts, so they are shown even when the drawing or the
  // encoding then fails.
  Console(false).Note(read.Notes());
  const std::optional<std::int32_t> slices = options.Slices();
  // Whether --slices was given picks the drawing, not its number: a bare --slices stores 0, which
  // still goes to DrawSlices.
  const picture::PreviewResult preview = slices ? picture::DrawSlices(read.Cells(), *slices)
                                                : picture::DrawProjections(read.Cells());
  if (!preview.ok) return FileMessage(options.input, preview.reason);
  // The picture is dereferenced only past the check of ok; drawn refers into preview, which lives
  // to the end of the function.
  const picture::RgbPicture& drawn = *preview.picture;
  const PngFile png = EncodePng(drawn.Width(), drawn.Height(), drawn.Bytes());
  if (!png.ok) return FileMessage(options.input, png.reason);
  // The output is first written here, with the whole PNG already in memory, so a failed read,
  // drawing or encoding leaves an older file of that name as it was.
  return SaveOutputFile(NamedOutput(options.output), png.Contents());
}

ExitStatus RunPreview(const CLI::App& command, const PreviewOptions& options) {
  if (const std::string error = NamesNoOutput(options.output); !error.empty()) {
    return ReportUsageError(command, error);
  }
  if (const std::string refusal = TerminalRefusal(NamedOutput(options.output), "a PNG picture");
      !refusal.empty()) {
    return ReportUsageError(command, refusal);
  }
  if (const std::string error = OverwritesItsInput(options.input, options.output);
      !error.empty()) {
    return ReportUsageError(command, error);
  }
  std::string error;
  // A mapping comes back either way, so the text in error is the only sign of failure and must be
  // tested before FormatOf is handed the same string.
  const DeepMapping mapping = MappingOfEach(options.mapping, {options.input}, "preview", error);
  if (!error.empty()) return ReportUsageError(command, error);
  const std::optional<InputFormat> format =
      FormatOf(InputLayout(false), options.source, {options.input}, error);
  if (!format) return ReportUsageError(command, error);
  // Called after the last usage check and before Preview, so that it is in force for the whole
  // read, drawing and save.
  EndOnInterruptBetweenWrites();
  return ReportErrors(Preview(options, *format, mapping));
}

}  // namespace

Subcommand AddPreviewCommand(CLI::App& program) {
  // CLI11 keeps references to these fields and fills them during the parse, after this function
  // has returned. The copy of the pointer in the returned run function keeps them alive, so the
  // Subcommand must outlive the parse. The command itself belongs to program.
  auto options = std::make_shared<PreviewOptions>();
  CLI::App* command = program.add_subcommand(
      "preview",
      "Draw a PNG of a df3, voxel text, NumPy or raw file or an image stack: its "
      "maximum-intensity projections along z (x right, y up, as POV-Ray's default camera sees "
      "it), y and x, or its z slices");
  command
      ->add_option("INPUT", options->input,
                   "A file ending in .df3 is read as df3, one ending in .npy as a NumPy array, "
                   "a folder or a PNG or TIFF image as an image stack, any under --raw as a raw "
                   "file, any other as voxel text; - reads standard input from where it stands "
                   "(voxel text, or raw under --raw)")
      ->type_name("")
      ->required();
  command->add_option("-o,--output", options->output, "The PNG to write, or - for standard output")
      ->type_name("PICTURE")
      ->required();
  // A flag that takes a value only as --slices=N, so that `--slices in.txt` leaves the input be.
  command
      ->add_flag("--slices{0}", options->slices,
                 "Draw z slices instead: every one (no N, or 0), or N spread evenly from the "
                 "first to the last, written --slices=N")
      ->type_name("[=N]")
      ->check(CLI::Range(0, INT32_MAX));
  // There is a single input, so the help does not offer auto-all.
  AddMappingOptions(*command, options->mapping, false);
  AddSourceOptions(*command, options->source);
  return {command, [command, options] { return RunPreview(*command, *options); }};
}

}  // namespace voxloom::cli
