#include "cli/read_input.h"

#include <filesystem>
#include <system_error>

#include "cli/standard_stream.h"
#include "core/system/utf8_path.h"

namespace voxloom::cli {

std::filesystem::path InputPath(const std::string& input) {
  return input == kStandardStream ? std::filesystem::path(kStandardInputPath) : PathOfUtf8(input);
}

TextLayout InputLayout(bool blankSeparated) {
  // A # line is never a number, so reading it as a comment misreads no text.
  return TextLayout{blankSeparated, true};
}

ParallelReadSettings InputReadSettings(unsigned readerThreads, ReadProgress progress,
                                       const TextLayout& layout) {
  // The threads' parser serves a large file best even on one thread; the settings change
  // nothing else.
  ParallelReadSettings settings;
  settings.layout = layout;
  settings.threads = readerThreads;
  settings.progress = std::move(progress);
  return settings;
}

LoadResult ReadInput(const std::string& input, Volume& volume, unsigned readerThreads,
                     ReadProgress progress, const TextLayout& layout) {
  return ReadVoxelText(InputPath(input), volume,
                       InputReadSettings(readerThreads, std::move(progress), layout));
}

std::optional<std::uint64_t> InputSize(const std::string& input) {
  if (input == kStandardStream) return std::nullopt;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(input, error);
  if (error) return std::nullopt;
  return size;
}

}  // namespace voxloom::cli
