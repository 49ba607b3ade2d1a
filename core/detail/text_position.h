#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace voxloom {

// A place in a text file as a person counts it: 1-based line, and 1-based column in bytes.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The place of the byte at offset (or of the end of the file) in file. Lines end at LF, CR or
// CRLF; a UTF-8 byte-order mark at the start takes no column. Reads the file from its start
// and leaves the file position undefined. A read error gives the place reached so far.
TextPlace LocateOffset(std::FILE* file, std::uint64_t offset);

// The field that starts at offset, up to the next comma or line end, without trailing blanks,
// shortened with "..." when long and with unprintable bytes shown as '?', ready to be quoted
// in a message.
std::string FieldExcerpt(std::FILE* file, std::uint64_t offset);

}  // namespace voxloom
