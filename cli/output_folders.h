#pragma once

#include <string>
#include <vector>

#include "cli/output.h"

namespace voxloom::cli {

// Error lines for the folders that outputs would be written into and that are missing (or are
// no folder), each folder said once, in the order of the outputs; empty when every folder is
// there. Checked before any input is read, so that a batch never reads its inputs only to find
// that none of them can be written.
std::string MissingOutputFolders(const std::vector<OutputTarget>& outputs);

}  // namespace voxloom::cli
