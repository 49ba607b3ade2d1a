#include "cli/density_input.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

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
                                const Df3SizeCheck& checkSizes) {
  DensityInput read;
  if (IsDf3Name(input)) {
    Df3ReadResult result = ReadDf3(input, checkSizes);
    if (!result.ok) {
      read.reason_ = result.reason;
      read.error_ = FileMessage(input, result.reason);
    }
    read.cells_ = std::move(result.volume);
    return read;
  }
  Volume& volume = read.cells_.emplace<Volume>(CellDepth::k8);
  const LoadResult loaded = ReadInput(input, volume, readerThreads, std::move(progress), layout);
  if (!loaded.ok) {
    read.reason_ = loaded.reason;
    read.line_ = loaded.line;
    read.column_ = loaded.column;
    read.error_ = LoadFailureMessage(input, loaded);
  } else if (std::string problem = Df3SizeProblem(volume.XSize(), volume.YSize(), volume.ZSize());
             !problem.empty()) {
    // A text that convert cannot make a df3 of is refused as convert refuses it.
    read.error_ = FileMessage(input, problem);
    read.reason_ = std::move(problem);
  } else {
    read.notes_ = ClampedNote(input, loaded, CellDepth::k8, std::nullopt, false);
  }
  return read;
}

const char* DensityInput::Format() const noexcept {
  return std::holds_alternative<Df3Volume>(cells_) ? "df3" : "voxel text";
}

DensityView DensityInput::View() const noexcept {
  if (const auto* df3 = std::get_if<Df3Volume>(&cells_)) return df3->View();
  const Volume& text = std::get<Volume>(cells_);
  // One byte per cell, as a df3 file of 8 bits holds it.
  return DensityView{text.XSize(), text.YSize(), text.ZSize(), 1, text.Cells<std::uint8_t>()};
}

}  // namespace voxloom::cli
