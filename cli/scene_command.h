#pragma once

#include <CLI/CLI.hpp>

#include "cli/subcommand.h"

namespace voxloom::cli {

// "scene DF3 -o cloud.pov": a POV-Ray scene that renders the df3 file as it is.
Subcommand AddSceneCommand(CLI::App& program);

}  // namespace voxloom::cli
