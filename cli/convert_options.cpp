#include "cli/convert_options.h"

namespace voxloom::cli {

void AddConvertOptions(CLI::App& command, ConvertOptions& options) {
  AddRunOptions(command, options.run);
  command.add_option("-o,--output", options.output,
                     "Where the df3 goes: FILE (one input), DIR/ (each under its input's name), "
                     "a pattern such as frame%04d.df3 (numbered from 0 in input order), "
                     "or - for standard output");
  command.add_flag("-n,--no-clobber", options.noClobber,
                   "Skip an input whose output exists, instead of replacing it");
  command.add_option("--pad", options.pad,
                     "Add a border of N zero cells on every face (sizes grow by 2N), so that "
                     "POV-Ray's interpolation cannot wrap one face onto the opposite one")
      ->type_name("N")
      ->check(CLI::Range(0, 32767));
  command.add_flag("--flip-y", options.flipY,
                   "Mirror the y axis, for data laid out like an image with row 0 at the top");
}

}  // namespace voxloom::cli
