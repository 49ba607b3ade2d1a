#pragma once

#include <string>

#include "core/save/save.h"

namespace voxloom::cli {

// Saves contents to the output the user named, "-" meaning standard output: a file through
// the core's SaveFile, with every promise it makes, as a write under way (an interruption
// waits for it). Returns why the output could not be written, with the system's error text,
// or empty on success.
std::string SaveOutputFile(const std::string& output, const FileContents& contents);

}  // namespace voxloom::cli
