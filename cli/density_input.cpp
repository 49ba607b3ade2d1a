#include "cli/density_input.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/deep_conversion.h"
#include "cli/diagnostics.h"
#include "cli/read_input.h"
#include "core/df3/df3_writer.h"

namespace voxloom::cli {

bool IsDf3Name(const std::string& input) {
  std::string extension = std::filesystem::path(input).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".df3";
}

DensityInput DensityInput::Read(const std::string& input, unsigned readerThreads,
                                ReadProgress progress, const TextLayout& layout,
                                const DeepMapping& mapping, const Df3SizeCheck& checkSizes) {
  DensityInput read;
  if (IsDf3Name(input)) {
    Df3ReadResult result = ReadDf3(input, checkSizes);
    if (!result.ok) {
      read.reason_ = result.reason;
      read.error_ = FileMessage(input, result.reason);
    }
    read.df3_ = true;
    read.sizes_ = {result.sizes[0], result.sizes[1], result.sizes[2]};
    read.depth_ = result.depth;
    read.volume_ = std::move(result.volume);
    return read;
  }
  MappedInput mapped =
      ReadMapped(input, mapping, readerThreads, progress, layout, std::nullopt, false);
  read.volume_ = std::move(mapped.volume);
  read.depth_ = mapping.depth;
  const Volume& volume = read.volume_;
  const LoadResult& loaded = mapped.loaded;
  read.sizes_ = volume.Sizes();
  if (mapped.report.failed) {
    read.reason_ = loaded.ok() ? mapped.report.errors : loaded.reason;
    read.line_ = loaded.ok() ? 0 : loaded.line;
    read.column_ = loaded.ok() ? 0 : loaded.column;
    read.error_ = mapped.report.errors;
  } else if (std::string problem = Df3SizeProblem(volume.XSize(), volume.YSize(), volume.ZSize());
             !problem.empty()) {
    // A text that convert cannot make a df3 of is refused as convert refuses it.
    read.error_ = FileMessage(input, problem);
    read.reason_ = std::move(problem);
  } else {
    read.notes_ = std::move(mapped.report.notes);
  }
  return read;
}

const char* DensityInput::Format() const noexcept { return df3_ ? "df3" : "voxel text"; }

}  // namespace voxloom::cli
