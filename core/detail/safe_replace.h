#pragma once

#include <cstdint>
#include <string>

#include "core/df3_writer.h"
#include "core/detail/content_writer.h"
#include "core/detail/save_target.h"

namespace voxloom {

// Saves size bytes from write as the regular file target, or as a new file there.
//
// The bytes go to a temporary file in the target's folder (see TemporaryFile), created
// readable by its owner alone and given the target's permission bits, owner and group before
// the first byte. Only once every byte is written and synced (fdatasync) does it take the
// target's name, in one rename, after which the folder is synced too. Any failure before that
// removes the temporary and leaves the target exactly as it was, or absent.
//
// Where the target's owner or group cannot be kept (another user's file in a shared folder),
// the existing file is written in place instead (WriteInPlace). In an append-only folder an
// existing file is refused before anything is written, since neither a rename over it nor the
// removal of a temporary would be allowed.
// Failures name the file as shownFile: the path as the caller gave it.
SaveResult ReplaceFile(const SaveTarget& target, const std::string& shownFile, std::uint64_t size,
                       const ContentWriter& write);

}  // namespace voxloom
