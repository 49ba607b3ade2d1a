#pragma once

#include <CLI/CLI.hpp>

#include "cli/subcommand.h"

namespace voxloom::cli {

// "inspect FILE...": the figures of df3 and voxel text files, as text or one JSON object per
// file; exit status 0 when every file is sound.
Subcommand AddInspectCommand(CLI::App& program);

}  // namespace voxloom::cli
