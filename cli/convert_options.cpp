#include "cli/convert_options.h"

namespace voxloom::cli {

void AddConvertOptions(CLI::App& command, ConvertOptions& options) {
  AddRunOptions(command, options.run);
  command.add_option("-o,--output", options.output,
                     "Where the df3 goes: FILE (one input), DIR/ (each under its input's name), "
                     "a pattern such as frame%04d.df3 (numbered from 0 in input order), "
                     "or - for standard output")
      ->type_name("WHERE");
  command.add_flag("-n,--no-clobber", options.noClobber,
                   "Skip an input whose output exists, instead of replacing it");
  command
      .add_option("--depth", options.depth,
                  "Bits per df3 cell: 8, 16 or 32, written most significant byte first "
                  "(default: 8)")
      ->type_name("8|16|32")
      ->check(CLI::IsMember({8, 16, 32}).description(""));
  command
      .add_option("--range", options.range,
                  "Map real values linearly: MIN becomes 0 and MAX the depth's largest value, "
                  "values outside are clamped; auto takes each file's own minimum and maximum, "
                  "auto-all one over every input. Write --range=-40:60 when MIN is negative")
      ->type_name("MIN:MAX|auto|auto-all");
}

}  // namespace voxloom::cli
