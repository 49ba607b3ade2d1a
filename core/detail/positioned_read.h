#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace voxloom::detail {

// Opens the file at path for binary reading, by its name in the system's own form; nullptr
// with errno set when it cannot be opened.
std::FILE* OpenToRead(const std::filesystem::path& path) noexcept;

// A stream of its own over a copy of standard input's descriptor, at the position standard
// input has (opened anew, a file would start over at its first byte, and a socket would not
// open); nullptr with errno set when there is none.
std::FILE* OpenStandardInputCopy() noexcept;

// Reads of an open file at given offsets that leave its stream position alone, so that
// several threads can read parts of the one file at once. They go through the file's own
// descriptor: every part comes from the file that was opened, even if its path is replaced
// meanwhile, which opening the path again per thread could not promise.

// The file's size in bytes, or nothing when it cannot be told.
std::optional<std::uint64_t> OpenFileSize(std::FILE* file) noexcept;

// Where the descriptor of an open file stands, or nothing when it cannot be told.
std::optional<std::uint64_t> FilePosition(std::FILE* file) noexcept;

// Reads up to size bytes at offset into buffer. Returns the count read, which is less than
// size only at the end of the file or on a read error.
std::size_t ReadAt(std::FILE* file, void* buffer, std::size_t size, std::uint64_t offset) noexcept;

}  // namespace voxloom::detail
