#pragma once

#include "core/save/linux/save_place.h"
#include "core/save/save.h"

namespace voxloom::detail {

// Saves contents as the regular file target, or as a new file there, as SaveFile describes:
// through a temporary file in the target's folder that takes the target's name once every
// byte is on disk, or, where the target's owner cannot be kept or its folder takes no
// temporary, by rewriting the target in place. A file the user may not write is refused, and
// so is the replacing of one in an append-only folder. With ExistingFile::kKeep, a file that
// appears at the name meanwhile makes the naming fail with EEXIST.
SaveError ReplaceFile(const SaveTarget& target, const FileContents& contents,
                      ExistingFile existing);

}  // namespace voxloom::detail
