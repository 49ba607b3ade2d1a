#pragma once

#include <CLI/CLI.hpp>

#include "cli/subcommand.h"

namespace voxloom::cli {

// "convert [options] INPUT...": reads each input with the core's reader and writes it as a df3
// file with the core's writer. An input that fails to load is never written, and its output
// path is left as it was; the other inputs are still converted.
Subcommand AddConvertCommand(CLI::App& program);

}  // namespace voxloom::cli
