#pragma once

#include <filesystem>
#include <string>

#include "core/save/save.h"

namespace voxloom::detail {

// This platform's save of contents as the file at path, with the promises SaveFile makes. Its
// failure's reason reads "cannot write PATH: " and the system's own text. Throws only when
// memory runs out.
SaveResult SaveToPath(const std::filesystem::path& path, const FileContents& contents,
                      ExistingFile existing);

// The outcome of a save to what the reason calls shown: success when error is 0, else a
// failure by the C library's error number, "cannot write SHOWN: " and its text, then the note
// in brackets when there is one.
SaveResult ErrorOutcome(const std::string& shown, int error, const std::string& note = {});

// Makes contents whole before they go where a part of them could not be thrown away (see
// FileContents::complete): 0, or the error number its failure set (ECANCELED when none).
int CompleteContents(const FileContents& contents);

}  // namespace voxloom::detail
