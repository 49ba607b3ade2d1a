/*
 * Declares the command-line options that subcommands share and binds them to the callers' structs.
 * CLI11 writes through those references while it parses, so the structs must stay in place until
 * the parse is over. Rules for a single value are validators on its option; those that span
 * several inputs wait for the final callback, which also reshapes the inputs for --stack.
 */
#include "cli/run_options.h"

#include <algorithm>

#include "cli/standard_stream.h"
#include "core/process/usable_cpus.h"

namespace voxloom::cli {

// Stores --range as plain text, to be parsed later. oneRangeOverAll changes only the help and the
// type name, so this function does not itself reject auto-all.
void AddMappingOptions(CLI::App& command, MappingOptions& options, bool oneRangeOverAll) {
  // The validator's description is emptied because the type name already lists the choices in the
  // help.
  command.add_option("--depth", options.depth,
                     "Bits per df3 cell: 8, 16 or 32, written most significant byte first "
                     "(default: the input's own: 8 for text, a df3 file's, 8 for u8 samples, 16 "
                     "for u16 and i16, 32 for u32 and i32, 8 for real ones)")
      ->type_name("8|16|32")
      ->check(CLI::IsMember({8, 16, 32}).description(""));
  const std::string automatic =
      oneRangeOverAll ? "auto takes each file's own minimum and maximum (reading it twice), "
                        "auto-all one over every input"
                      : "auto takes the file's own minimum and maximum (reading it twice)";
  // By the formula in this help, 2.5 under 0:10 at 8 bits gives floor(2.5 * 255 / 10 + 0.5) =
  // floor(64.25) = 64.
  command.add_option("--range", options.range,
                     "Map real values linearly: MIN becomes 0 and MAX the depth's largest value, "
                     "each v becoming floor((v - MIN) * (2^d - 1) / (MAX - MIN) + 0.5) at d bits, "
                     "as numpy computes it; values outside are clamped; " + automatic +
                         ". Write --range=-40:60 when MIN is negative")
      ->type_name(oneRangeOverAll ? "MIN:MAX|auto|auto-all" : "MIN:MAX|auto");
}

void AddRunOptions(CLI::App& command, RunOptions& options) {
  // Set before the parse, so the value stands unless -j overwrites it.
  options.jobs = UsableCpuCount();
  command.add_option("INPUT", options.inputs,
                     "Voxel text files, df3 files (.df3), NumPy arrays (.npy), raw files under "
                     "--raw, PNG and TIFF images (.png, .tif, .tiff), or folders, each of whose "
                     "images make one stack in natural order of their names; - reads standard "
                     "input from where it stands (voxel text, or raw under --raw), -- ends the "
                     "options")
      ->type_name("")
      ->required();
  command.add_option("-j,--jobs", options.jobs,
                     "Threads to use: files side by side, or one big file in parallel "
                     "(default: every CPU this process may run on)")
      ->type_name("N")
      ->check(CLI::Range(1u, 4096u).description(""));
  command.add_flag("-q,--quiet", options.quiet, "Print nothing but errors");
  command.add_flag("--progress", options.progress,
                   "Show the progress line even when standard error is not a terminal");
  command
      .add_option_function<std::string>(
          "--separator",
          [&options](const std::string& separator) {
            // The check on this option lets through only two words, so whatever is not whitespace
            // here is comma.
            options.blankSeparated = separator == "whitespace";
          },
          "What separates the numbers: comma (and line ends; the default), or whitespace: "
          "runs of spaces, tabs and line ends, as numpy's savetxt writes. In either, a # "
          "starts a comment that runs to the line end")
      ->type_name("comma|whitespace")
      ->check(CLI::IsMember({"comma", "whitespace"}).description(""));
  command.add_flag("--stack", options.source.stack,
                   "Read the inputs, PNG and TIFF images in the order given, as one stack of "
                   "slices (each page of a TIFF one slice), written to one output named after "
                   "the first");
  // Once parsing is over, so that --help and a missing INPUT are told first.
  command.final_callback([&options] {
    // Counts the inputs that are exactly the standard stream's name.
    const auto standardInputs =
        std::count(options.inputs.begin(), options.inputs.end(), kStandardStream);
    // Thrown inside the parse, so it reaches the caller of parse as a CLI::ParseError, like any
    // other bad argument.
    if (standardInputs > 1) throw CLI::ValidationError("standard input can be read only once");
    if (!options.source.stack) return;
    if (standardInputs > 0) {
      throw CLI::ValidationError("--stack reads image files by name: standard input cannot be one");
    }
    // The full list must be copied before the inputs are cut down. With a.png b.png c.png,
    // stackFiles gets all three and inputs keeps a.png, so the run sees one input, whose name the
    // output takes. INPUT is required, so there is a first one to keep.
    options.source.stackFiles = options.inputs;
    options.inputs.resize(1);
  });
}

}  // namespace voxloom::cli
