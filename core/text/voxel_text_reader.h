#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/text/load_result.h"
#include "core/text/read_settings.h"
#include "core/text/value_range.h"
#include "core/volume/volume.h"
#include "core/volume/voxel_volume.h"

namespace voxloom {

// Reads a voxel text file into volume.
//
// The text is a sequence of integer fields. A comma separates two fields and so does a line
// end (LF, CRLF or a lone CR); spaces and tabs around a field are skipped, and so is a UTF-8
// byte-order mark at the very start. Blank lines, and a line end straight after a comma, make
// no empty field. An empty field before a comma, a fraction, an exponent, other text, or a
// number outside the signed 32-bit range (an optional + or - sign is accepted) fails the read.
//
// The first three fields are XDim, YDim, ZDim; they are stored only once all three are read,
// and the grid is then resized to them (a size of 0 or less fails). Then one value per cell
// follows, x fastest, then y, then z; each is clamped to 0..255 and stored. Whatever follows
// the last expected value is never read.
//
// On failure the volume keeps whatever was stored before it: the sizes if all three were
// read, and the cells read so far with zeros after them. A file that cannot be opened leaves
// the volume unchanged. The file is closed before returning; no exception escapes.
//
// kStandardInputPath is read through descriptor 0 from where it stands, never opened anew:
// a file on standard input is read from its current offset, and a socket or a pipe works. A
// text that does not start at its file's start (or cannot seek) is read once, front to back,
// on the calling thread.
//
// A file of at least settings.minimumChunkedFileSize bytes has its values parsed in chunks,
// and one of at least settings.minimumFileSize by several threads, started and joined inside
// the call; either way with exactly the outcome of the field scanner alone.
LoadResult ReadVoxelText(const std::filesystem::path& path, VoxelVolume& volume);
LoadResult ReadVoxelText(const std::filesystem::path& path, VoxelVolume& volume,
                         const ParallelReadSettings& settings);

// The same reader into a Volume, at any depth. The text, its separators, its sizes and the
// outcome are exactly those of ReadVoxelText (sizes are always whole numbers, the surplus after
// the last value is never read, a failure says where and why, large files are read by threads
// with the outcome of one thread); only what a value field may hold and what a cell gets differ.
// On failure the volume holds what was stored before it, or stays as it was when its grid
// could not be sized. No exception escapes.

// Whole-number value fields, each clamped into the volume's depth (0..255, 0..65535 or
// 0..4294967295) and counted in clampedCells when it is; for depth 8 the cells ReadVoxelText
// stores.
LoadResult ReadVoxelText(const std::filesystem::path& path, Volume& volume,
                         const ParallelReadSettings& settings = {});

// Real value fields (see ParseRealNumber), mapped through range onto the volume's depth as
// RangeMapping describes; clampedCells counts the values outside the range. A field that is not
// a real number (NaN, an infinity, hex, text) or too large for a double fails the read; a range
// that is not mappable (ValueRange::IsMappable) fails it before the file is opened, leaving the
// volume as it was.
LoadResult ReadVoxelText(const std::filesystem::path& path, Volume& volume,
                         const ValueRange& range, const ParallelReadSettings& settings = {});

// Reads the real values of a voxel text as the mapped ReadVoxelText does, keeping only their
// smallest and largest, in foundRange when the read succeeds: no grid is allocated, though a
// volume of more than kMaxCells cells is refused as the grid would be.
LoadResult FindValueRange(const std::filesystem::path& path,
                          const ParallelReadSettings& settings = {});

}  // namespace voxloom
