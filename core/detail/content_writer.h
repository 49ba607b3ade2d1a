#pragma once

#include <cstdio>
#include <functional>

namespace voxloom {

// Writes a file's whole contents to a stream; false, with errno set, when a write failed.
using ContentWriter = std::function<bool(std::FILE*)>;

// Runs write on a buffered stream over a copy of fd, then flushes and closes that stream;
// fd itself stays open. 0 when every byte went out, else the system's error number.
int WriteContentsTo(int fd, const ContentWriter& write);

}  // namespace voxloom
