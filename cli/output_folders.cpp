#include "cli/output_folders.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "cli/diagnostics.h"
#include "cli/shown_name.h"
#include "cli/system.h"

namespace voxloom::cli {

std::string MissingOutputFolders(const std::vector<OutputTarget>& outputs) {
  std::string errors;
  std::set<std::string> checked;
  for (const OutputTarget& output : outputs) {
    if (output.ToStandardOutput()) continue;
    const std::string folder = Utf8OfPath(output.path.parent_path());
    // A bare name goes into the working folder, which a process always has.
    if (folder.empty() || !checked.insert(folder).second) continue;
    const int error = FolderError(output.path.parent_path());
    if (error == 0) continue;
    // Shown with the system's own separator at its end: "out/", or "C:\out\" on Windows.
    errors += ProgramMessage("cannot write into " +
                             ShownName(Utf8OfPath(output.path.parent_path() / "")) + ": " +
                             std::strerror(error));
  }
  return errors;
}

}  // namespace voxloom::cli
