/*
 * Registers convert's options with CLI11 and ties each to a field of one ConvertOptions, which
 * parsing fills in. Checks on a single value, such as a number's range, happen during parsing;
 * those that need the inputs or several options together wait for RunConvert.
 */
#include "cli/convert_options.h"

#include <cstdint>

namespace voxloom::cli {

// The options keep references into the struct, so it must outlive parsing; AddConvertCommand's
// shared pointer sees to that.
void AddConvertOptions(CLI::App& command, ConvertOptions& options) {
  AddRunOptions(command, options.run);
  command.add_option("-o,--output", options.output,
                     "Where the output goes: FILE (one input), DIR/ (an existing folder; each "
                     "under its input's name), a pattern such as frame%04d.df3 (numbered from 0 "
                     "in input order), or - for standard output. A FILE or pattern ending in "
                     ".txt writes voxel text, one ending in .raw raw bytes, unless --to says")
      ->type_name("WHERE");
  // The format stays unset without --to, which lets the output's extension decide. The check's own
  // description is blanked because the type name already lists the words in the help.
  command
      .add_option_function<std::string>(
          "--to", [&options](const std::string& word) { options.format = FormatNamed(word); },
          "What to write: df3 (the default), text (voxel text as convert reads it: the sizes "
          "line, then one row of x values per line), or raw (the cells alone, 1, 2 or 4 bytes "
          "each by --depth, least significant byte first, x fastest). A name convert gives "
          "ends in .df3, .txt or .raw")
      ->type_name("df3|text|raw")
      ->check(CLI::IsMember({"df3", "text", "raw"}).description(""));
  // Kept optional so that RunConvert can tell a given 0 from none and refuse the option without a
  // pattern.
  command
      .add_option("--start-number", options.startNumber,
                  "Number a pattern's outputs from N instead of 0 (POV-Ray's first frame is 1)")
      ->type_name("N")
      ->check(CLI::Range(0, INT32_MAX));
  command.add_flag("--natural-sort", options.naturalSort,
                   "Take the inputs in the order of the numbers in their names (step2 before "
                   "step10), not in the order given; the shell sorts names as text");
  command.add_flag("-n,--no-clobber", options.noClobber,
                   "Skip an input whose output exists, instead of replacing it");
  // A pad of 2 turns a size of 10 into 14.
  command.add_option("--pad", options.transforms.pad,
                     "Add a border of N zero cells on every face (sizes grow by 2N), so that "
                     "POV-Ray's interpolation cannot wrap one face onto the opposite one")
      ->type_name("N")
      ->check(CLI::Range(0, 32767));
  command.add_flag("--flip-y", options.transforms.flipY,
                   "Mirror the y axis, for data laid out like an image with row 0 at the top");
  AddMappingOptions(command, options.run.mapping, true);
  AddSourceOptions(command, options.run.source);
  // Must follow AddSourceOptions: get_option throws when --grid is not yet registered.
  command.get_option("--grid")->description(
      "Of an OpenVDB input, the grid to read (default: the one named density, or the only one "
      "of single values); given again, each grid goes to a df3 of its own, the grid's name "
      "before the extension of the output (smoke.density.df3, df3/f0001.flame.df3)");
}

}  // namespace voxloom::cli
