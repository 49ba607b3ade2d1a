#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/sources/vdb_source.h"

namespace voxloom::cli {

// How an OpenVDB input is read: which grids, over which box, and turned how.
struct VdbOptions {
  std::vector<std::string> grids;  // --grid, in the order given; none reads the default grid
  std::optional<VdbBox> box;       // --bbox
  std::optional<VdbComponent> component;  // --component
  bool zUp = false;                       // --z-up
};

// Adds --grid (unless grids is false: a command that reads one grid), --bbox, --component and
// --z-up to command, filling options; a malformed --bbox or --component is a parse error.
void AddVdbOptions(CLI::App& command, VdbOptions& options, bool grids = true);

// The choice of grid (empty for the default one) that options make.
VdbGridChoice VdbChoice(const VdbOptions& options, const std::string& grid);

// The grids options read, one empty name for the default one when none was given.
std::vector<std::string> VdbGridsRead(const VdbOptions& options);

}  // namespace voxloom::cli
