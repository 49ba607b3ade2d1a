#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sources/image_stack.h"
#include "cli/vdb_options.h"
#include "core/sources/raw_source.h"
#include "core/sources/sample_source.h"
#include "core/sources/vdb_source.h"
#include "core/text/text_layout.h"

namespace voxloom::cli {

// What --raw, --skip, --axes, --channel and --stack say of the inputs, as given.
struct SourceOptions {
  std::optional<std::string> raw;        // --raw X,Y,Z:TYPE[:ENDIAN]
  std::optional<std::uint64_t> skip;     // --skip BYTES
  std::optional<std::string> axes;       // --axes, of a NumPy array
  std::optional<ImageChannel> channel;   // --channel r|g|b|a|luma
  bool stack = false;                    // --stack, which AddRunOptions adds
  // Under --stack, every input as given, in order: one stack, which the first input stands
  // for.
  std::vector<std::string> stackFiles;
  VdbOptions vdb;                        // --grid, --bbox, --component, --z-up
};

// Adds --raw, --skip, --axes, --channel and the options of OpenVDB inputs to command, filling
// options.
void AddSourceOptions(CLI::App& command, SourceOptions& options);

// How every input of a run is read: voxel text in its layout, and files of other kinds as the
// options describe them.
struct InputFormat {
  TextLayout layout;
  // Every input is a raw file laid out so (--raw, --skip).
  std::optional<RawLayout> raw;
  // The axes of a NumPy array's indices, from the first (--axes).
  std::string axes = "zyx";
  // The channel of colour images (--channel).
  std::optional<ImageChannel> channel;
  // Under --stack: the files of the one input's stack.
  std::vector<std::string> stackFiles;
  // The grid of an OpenVDB input, and how it is read.
  VdbGridChoice vdb;
};

// The format the options give for these inputs, or nothing with the usage error in error:
// --grid given more than once is one (convert reads the grids one after another, each as a
// format of its own), and so is an option that none of the inputs takes (--axes without a .npy
// input, --channel without an image, --stack with --raw).
std::optional<InputFormat> FormatOf(const TextLayout& layout, const SourceOptions& options,
                                    const std::vector<std::string>& inputs, std::string& error);

// The kinds of input, told apart by the options and the input's name.
enum class InputKind : std::uint8_t { kText, kDf3, kRaw, kNpy, kImageStack, kVdb };

// The one decision of what an input is: a raw file under --raw, the image stack under --stack,
// a folder's images as a stack, else by its extension (in any case) a df3 file (.df3), a NumPy
// array (.npy), a PNG or TIFF image (.png, .tif, .tiff; a stack of one) or an OpenVDB file
// (.vdb), voxel text otherwise (standard input included).
InputKind KindOf(const std::string& input, const InputFormat& format);

// "voxel text", "df3", "raw", "npy", "image stack", "OpenVDB", as inspect names the format.
const char* KindName(InputKind kind);

// Opens an input of a kind other than text as a source of samples.
OpenedSource OpenInputSource(const std::string& input, InputKind kind, const InputFormat& format);

}  // namespace voxloom::cli
