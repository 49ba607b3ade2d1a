#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace voxloom::cli {

// Writes the bytes for an output file the user named, "-" meaning standard output. `write`
// puts them on the open stream and returns its own reason on failure, empty on success. The
// file is created or replaced; every write, the flush and the close are checked, and a regular
// file left incomplete by a failure is removed rather than left looking whole (a device or a
// FIFO is never removed). Returns why the
// output could not be written, with the system's error text, or empty on success.
std::string WriteOutputFile(const std::string& output,
                            const std::function<std::string(std::FILE*)>& write);

// Standard output is a terminal, where binary data must not go.
bool StandardOutputIsTerminal();

}  // namespace voxloom::cli
