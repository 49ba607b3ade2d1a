/*
 * Turns the source options of a command line into one InputFormat, decides what kind each input
 * is, and opens those that are not voxel text as sources of samples. AddSourceOptions binds the
 * options to a SourceOptions, which FormatOf checks once parsing has filled it; the InputFormat it
 * returns then goes to KindOf and OpenInputSource with each input. FormatOf itself asks KindOf
 * whether an option applies, so the check and the opening rest on the same decision. Mistakes in
 * the options come back as text in error, a failure to open inside the OpenedSource.
 */
#include "cli/input_kind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "cli/image_stack_input.h"
#include "cli/read_input.h"
#include "core/sources/npy_source.h"
#include "core/system/utf8_path.h"

namespace voxloom::cli {
namespace {

// The --channel callback finds names through this list: a channel missing here could pass the
// check of names and still leave options.channel unset.
constexpr std::array kChannels = {ImageChannel::kRed, ImageChannel::kGreen, ImageChannel::kBlue,
                                  ImageChannel::kAlpha, ImageChannel::kLuma};

// ParseRaw accepts just these types, under the names SampleTypeName gives them. The help of --raw
// and the error in FormatOf spell the names out again and must follow a change here.
constexpr std::array kSampleTypes = {SampleType::kU8,  SampleType::kU16, SampleType::kI16,
                                     SampleType::kU32, SampleType::kI32, SampleType::kF32,
                                     SampleType::kF64};

// wanted must be in lower case with its dot, since only the input's extension is lowered: "A.DF3"
// matches ".df3".
bool HasExtension(const std::string& input, std::string_view wanted) {
  std::string extension = Utf8OfPath(PathOfUtf8(input).extension());
  // The unsigned char matters for names beyond ASCII: tolower is undefined for the negative values
  // their bytes may have as char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == wanted;
}

// Reads "X,Y,Z:TYPE[:ENDIAN]"; nothing when the text is not of that form.
std::optional<RawLayout> ParseRaw(std::string_view text) {
  RawLayout layout;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  // In "256,256,113:u16" the first two turns end at a comma and the third at the colon, which
  // leaves at on the "u".
  for (int i = 0; i < 3; ++i) {
    const auto [next, error] = std::from_chars(at, end, layout.sizes[i]);
    // next == end must be tested before *next is read, as nothing readable need follow the view. A
    // size too large for its type fails through error.
    if (error != std::errc() || layout.sizes[i] < 1 || next == end ||
        *next != (i < 2 ? ',' : ':')) {
      return std::nullopt;
    }
    at = next + 1;
  }
  const std::string_view rest(at, static_cast<std::size_t>(end - at));
  const std::string_view type = rest.substr(0, rest.find(':'));
  const auto found = std::find_if(kSampleTypes.begin(), kSampleTypes.end(),
                                  [&](SampleType t) { return type == SampleTypeName(t); });
  if (found == kSampleTypes.end()) return std::nullopt;
  layout.type = *found;
  // The lengths are equal just when no colon followed the type: "u16" returns here, while "u16:"
  // goes on with an empty order and is refused.
  if (type.size() == rest.size()) return layout;
  const std::string_view order = rest.substr(type.size() + 1);
  if (order == "be") {
    layout.order = ByteOrder::kBig;
  } else if (order != "le") {
    return std::nullopt;
  }
  return layout;
}

}  // namespace

// command keeps references to the members of options, so options must stay in place until parsing
// is over.
void AddSourceOptions(CLI::App& command, SourceOptions& options) {
  command.add_option("--raw", options.raw,
                     "Read every input as a headerless raw file of X by Y by Z samples, x "
                     "varying fastest, then y (up), then z, each of TYPE u8, u16, i16, u32, i32, "
                     "f32 or f64, little-endian unless ENDIAN is be; e.g. --raw 256,256,113:u16")
      ->type_name("X,Y,Z:TYPE[:ENDIAN]");
  command.add_option("--skip", options.skip,
                     "With --raw: the bytes of a header to pass over before the first sample")
      ->type_name("BYTES")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The conversion would wrap -1 round and cut 2^64 down to 2^64 - 1: both are
            // refused here, as a range is.
            std::uint64_t bytes = 0;
            const char* const end = text.data() + text.size();
            const auto [next, error] = std::from_chars(text.data(), end, bytes);
            // A minus sign shows by the first character, as from_chars takes none for an unsigned
            // type. Out of range with next at the end means digits throughout but too many, such
            // as 18446744073709551616. Other text that is no number is left to CLI11's conversion.
            if ((!text.empty() && text[0] == '-') ||
                (error == std::errc::result_out_of_range && next == end)) {
              return "Value " + text + " not in range 0 to " + std::to_string(UINT64_MAX);
            }
            return std::string();
          },
          ""));
  command.add_option("--axes", options.axes,
                     "The axes of a .npy array's indices, from the first: zyx (the default, "
                     "numpy's usual a[z][y][x], whose last index is x) or another order of x, y "
                     "and z, e.g. xyz for a[x][y][z]; the array's memory order (C or Fortran) "
                     "never matters")
      ->type_name("ORDER");
  command
      .add_option_function<std::string>(
          "--channel",
          [&options](const std::string& name) {
            for (const ImageChannel channel : kChannels) {
              if (name == ImageChannelName(channel)) options.channel = channel;
            }
          },
          "The channel of colour PNG and TIFF images that gives the samples: red, green, blue, "
          "alpha, or luma (0.2126 r + 0.7152 g + 0.0722 b, rounded); grey images need none")
      ->type_name("r|g|b|a|luma")
      ->check(CLI::IsMember({"r", "g", "b", "a", "luma"}).description(""));
  AddVdbOptions(command, options.vdb);
}

// error must be empty on entry, since the last test takes any text in it for a refusal.
std::optional<InputFormat> FormatOf(const TextLayout& layout, const SourceOptions& options,
                                    const std::vector<std::string>& inputs, std::string& error) {
  if (options.vdb.grids.size() > 1) {
    error = "--grid is given once, except to convert";
    return std::nullopt;
  }
  // Filled by position, so the values must follow the order of InputFormat's members; raw stays
  // empty until --raw has been parsed below.
  InputFormat format{layout, std::nullopt, options.axes.value_or("zyx"), options.channel,
                     options.stackFiles,
                     VdbChoice(options.vdb, options.vdb.grids.empty() ? "" : options.vdb.grids[0])};
  if (!IsArrayAxes(format.axes)) {
    error = "--axes " + format.axes + ": give x, y and z in the order of the array's indices, "
            "e.g. zyx for a[z][y][x]";
    return std::nullopt;
  }
  if (options.raw) {
    format.raw = ParseRaw(*options.raw);
    if (!format.raw) {
      error = "--raw " + *options.raw +
              ": give X,Y,Z:TYPE[:ENDIAN], sizes of at least 1, TYPE u8, u16, i16, u32, i32, "
              "f32 or f64 and ENDIAN le or be (e.g. --raw 256,256,113:u16)";
      return std::nullopt;
    }
    format.raw->skip = options.skip.value_or(0);
  } else if (options.skip) {
    error = "--skip passes over the header of a raw file: give --raw too";
    return std::nullopt;
  }
  // An option that no input takes would be passed over without a word.
  const auto noInputIs = [&](InputKind kind) {
    // KindOf needs format.raw and format.stackFiles settled by now, as either overrides the names:
    // with --raw, "a.npy" counts as raw, so --axes is refused beside it.
    return std::none_of(inputs.begin(), inputs.end(),
                        [&](const std::string& input) { return KindOf(input, format) == kind; });
  };
  if (format.raw && options.stack) {
    error = "--stack makes one stack of PNG and TIFF images, and --raw reads every input as raw: "
            "give one of them";
  } else if (options.axes && noInputIs(InputKind::kNpy)) {
    error = "--axes " + *options.axes + " names the indices of a .npy array: no input is one";
  } else if (options.channel && noInputIs(InputKind::kImageStack)) {
    error = std::string("--channel ") + ImageChannelName(*options.channel) +
            " picks the channel of colour images: no input is a PNG or TIFF image or a folder "
            "of them";
  }
  if (!error.empty()) return std::nullopt;
  return format;
}

// The order of the tests is the rule: a folder named "scan.npy" is an image stack because folders
// are tested before extensions.
InputKind KindOf(const std::string& input, const InputFormat& format) {
  if (format.raw) return InputKind::kRaw;
  if (!format.stackFiles.empty() || IsFolderInput(input)) return InputKind::kImageStack;
  if (HasExtension(input, ".df3")) return InputKind::kDf3;
  if (HasExtension(input, ".npy")) return InputKind::kNpy;
  if (IsImageFileName(InputPath(input))) return InputKind::kImageStack;
  if (HasExtension(input, ".vdb")) return InputKind::kVdb;
  return InputKind::kText;
}

// With no default case, a compiler can warn of a kind left out of the switch.
const char* KindName(InputKind kind) {
  switch (kind) {
    case InputKind::kDf3: return "df3";
    case InputKind::kRaw: return "raw";
    case InputKind::kNpy: return "npy";
    case InputKind::kImageStack: return "image stack";
    case InputKind::kVdb: return "OpenVDB";
    case InputKind::kText: break;
  }
  return "voxel text";
}

// kind must be what KindOf gave for this input and format: kRaw reads format.raw unchecked, and a
// kind not tested for is opened as df3.
OpenedSource OpenInputSource(const std::string& input, InputKind kind, const InputFormat& format) {
  const std::filesystem::path path = InputPath(input);
  if (kind == InputKind::kRaw) return OpenRaw(path, *format.raw);
  if (kind == InputKind::kNpy) return OpenNpy(path, format.axes);
  if (kind == InputKind::kImageStack) {
    if (!format.stackFiles.empty()) return OpenStackInput(format.stackFiles, format.channel);
    // A folder and a single image share one kind, so the folder test is made again here; a lone
    // image becomes a stack of one file.
    if (!IsFolderInput(input)) return OpenStackInput({input}, format.channel);
    FolderStack folder = ListFolderStack(input);
    if (folder.files.empty()) {
      OpenedSource none;
      none.outcome.failure = LoadFailure::kCannotOpen;
      none.outcome.reason = std::move(folder.error);
      return none;
    }
    return OpenStackInput(folder.files, format.channel);
  }
  if (kind == InputKind::kVdb) return OpenVdbGrid(path, format.vdb);
  return OpenDf3Source(path);
}

}  // namespace voxloom::cli
