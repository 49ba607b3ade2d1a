/*
 * Reads one input whole into a DensityInput by one of two routes and brings the outcomes into the
 * same members. A df3 file that no mapping touches goes straight through ReadDf3; everything else
 * goes through ReadMapped, and its volume is then held to the df3 size limits. An error text set
 * on any route is what makes Ok false.
 */
#include "cli/density_input.h"

#include "cli/deep_conversion.h"
#include "cli/diagnostics.h"
#include "cli/read_input.h"
#include "core/df3/df3_writer.h"

namespace voxloom::cli {

DensityInput DensityInput::Read(const std::string& input, unsigned readerThreads,
                                ReadProgress progress, const InputFormat& format,
                                const DeepMapping& mapping, const Df3SizeCheck& checkSizes) {
  DensityInput read;
  read.kind_ = KindOf(input, format);
  // With a depth or range asked for, a df3 file takes the mapped route below like the other kinds,
  // and checkSizes is then not consulted.
  if (read.kind_ == InputKind::kDf3 && !mapping.depth && !mapping.range && !mapping.ownRange) {
    Df3ReadResult result = ReadDf3(InputPath(input), checkSizes);
    if (!result.ok()) {
      read.reason_ = result.reason;
      read.error_ = FileMessage(input, result.reason);
    }
    read.sizes_ = {result.sizes[0], result.sizes[1], result.sizes[2]};
    read.depth_ = result.depth;
    read.volume_ = std::move(result.volume);
    return read;
  }
  MappedInput mapped =
      ReadMapped(input, mapping, readerThreads, progress, format, std::nullopt, false);
  read.volume_ = std::move(mapped.volume);
  read.depth_ = read.volume_.Depth();
  const Volume& volume = read.volume_;
  const LoadResult& loaded = mapped.loaded;
  read.sizes_ = volume.Sizes();
  if (mapped.report.failed) {
    // The report can fail although the reader succeeded, as when the file changed between the two
    // reads of --range auto. The report's text is then the reason, and line and column are 0
    // because no place in the input is at fault.
    read.reason_ = loaded.ok() ? mapped.report.errors : loaded.reason;
    read.line_ = loaded.ok() ? 0 : loaded.line;
    read.column_ = loaded.ok() ? 0 : loaded.column;
    read.error_ = mapped.report.errors;
  } else if (std::string problem = Df3SizeProblem(volume.XSize(), volume.YSize(), volume.ZSize());
             !problem.empty()) {
    // A text that convert cannot make a df3 of is refused as convert refuses it.
    read.error_ = FileMessage(input, problem);
    // The move comes last because FileMessage above still needs the text.
    read.reason_ = std::move(problem);
  } else {
    read.notes_ = std::move(mapped.report.notes);
  }
  return read;
}

}  // namespace voxloom::cli
