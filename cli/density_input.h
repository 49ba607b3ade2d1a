#pragma once

#include <optional>
#include <string>
#include <array>

#include "cli/deep_conversion.h"
#include "core/df3/df3_reader.h"
#include "core/text/read_settings.h"
#include "core/volume/volume.h"

namespace voxloom::cli {

// An input of any kind read whole.
class DensityInput {
 public:
  // Reads input as convert reads it with mapping (its depth and range) on readerThreads
  // threads; a df3 file that no mapping changes is read as it stands, with ReadDf3, and
  // `checkSizes` judges its sizes before its cells are read. On failure error holds the message
  // to print, in the GNU form with the reader's line and column where it gives them.
  static DensityInput Read(const std::string& input, unsigned readerThreads, ReadProgress progress,
                           const InputFormat& format, const DeepMapping& mapping = {},
                           const Df3SizeCheck& checkSizes = {});

  bool Ok() const noexcept { return error_.empty(); }
  const std::string& Error() const noexcept { return error_; }
  // What to say unless quiet: the range found and how many cells of a voxel text were clamped;
  // else empty.
  const std::string& Notes() const noexcept { return notes_; }
  // The reason alone, without the program and file names, for JSON.
  const std::string& Reason() const noexcept { return reason_; }
  // Where a voxel text failed, counted from 1; 0 when the failure has no place.
  std::size_t Line() const noexcept { return line_; }
  std::size_t Column() const noexcept { return column_; }
  // "df3", "voxel text", as KindName names the kind.
  const char* Format() const noexcept { return KindName(kind_); }
  // The sizes read: a df3 file's header, or a text's first three fields.
  const std::array<std::int32_t, 3>& Sizes() const noexcept { return sizes_; }
  // The depth of the cells, as POV-Ray reads it.
  CellDepth Depth() const noexcept { return depth_; }
  // The cells read, meaningful only when Ok; none when a size is 0.
  const Volume& Cells() const noexcept { return volume_; }

 private:
  InputKind kind_ = InputKind::kText;
  std::array<std::int32_t, 3> sizes_{};
  CellDepth depth_ = CellDepth::k8;
  Volume volume_;
  std::string error_;
  std::string notes_;
  std::string reason_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

}  // namespace voxloom::cli
