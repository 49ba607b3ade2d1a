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
}

}  // namespace voxloom::cli
