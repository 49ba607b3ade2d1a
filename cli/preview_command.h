#pragma once

#include <CLI/CLI.hpp>

#include "cli/subcommand.h"

namespace voxloom::cli {

// "preview INPUT -o picture.png": a PNG of the three maximum-intensity projections of a df3 or
// voxel text file, or with --slices a montage of its z slices.
Subcommand AddPreviewCommand(CLI::App& program);

}  // namespace voxloom::cli
