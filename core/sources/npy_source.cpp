/*
 * Opens a .npy array as a SampleSource. Open reads the leading bytes and the header text,
 * HeaderParser turns that text into an NpyHeader, and the dtype and shape give the sample type,
 * the volume's sizes and the order of the axes in the file. The sizes are checked against the
 * file's length and the cell limit before any source is made. An array stored x fastest and z
 * slowest becomes a raw source that skips the header; any other order goes to GatheredSource,
 * which rearranges a batch of slices at a time. That batch is kept between ReadSlice calls, so
 * reading z in rising order gathers each batch once, while jumping about gathers again.
 */
#include "core/sources/npy_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/sources/detail/sample_bytes.h"
#include "core/sources/detail/slice_file.h"
#include "core/volume/volume.h"

namespace voxloom {
namespace {

// The hex escape ends before N, which is no hex digit, so this is six bytes: 0x93 and the five
// letters.
constexpr std::string_view kMagic = "\x93NUMPY";
// The longest header read: numpy's own writer never comes near it.
constexpr std::uint32_t kLongestHeader = std::uint32_t{1} << 20;
// Bytes of samples read at once, and of slices held at once, where the memory order is not
// the volume's.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kHeldBytes = std::size_t{64} << 20;

// The header's dictionary, as far as it matters.
struct NpyHeader {
  std::string descr;
  bool fortranOrder = false;
  // In the order written in the header; fortranOrder tells whether the last axis (False) or the
  // first (True) changes fastest in the file.
  std::vector<std::int64_t> shape;
};

// A strict reader of the one Python literal a .npy header holds: a dictionary of exactly the
// keys 'descr' (a string), 'fortran_order' (True or False) and 'shape' (a tuple of whole
// numbers), each once, with Python's optional trailing commas and blanks.
class HeaderParser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit HeaderParser(std::string_view text) : text_(text) {}

  // The header, or nothing with why in error.
  std::optional<NpyHeader> Parse(std::string& error) {
    NpyHeader header;
    // Each flag marks a key as seen. A key met again matches none of the three branches and falls
    // to the last one, which tells a repeated key from an unknown one.
    bool descr = false, order = false, shape = false;
    if (!Take('{')) return Fail("a dictionary that starts with {", error);
    while (!Take('}')) {
      std::string key;
      if (!String(key)) return Fail("a key in quotes or }", error);
      if (!Take(':')) return Fail(": after the key", error);
      if (key == "descr" && !descr) {
        descr = true;
        // The assignment is evaluated as the argument, so Fail finds error already filled and
        // keeps it instead of writing its own text.
        if (Peek() == '[') return Fail("", error = "the dtype is a structured one, of fields, "
                                                    "which holds no single sample");
        if (!String(header.descr)) return Fail("the dtype as a string", error);
      } else if (key == "fortran_order" && !order) {
        order = true;
        if (Word("True")) {
          header.fortranOrder = true;
        } else if (!Word("False")) {
          return Fail("True or False", error);
        }
      } else if (key == "shape" && !shape) {
        shape = true;
        if (!Tuple(header.shape)) return Fail("the shape as a tuple of whole numbers", error);
      } else {
        error = "the header's key '" + key + "' is " +
                (key == "descr" || key == "fortran_order" || key == "shape" ? "given twice"
                                                                            : "not one of "
                                                                              "descr, "
                                                                              "fortran_order "
                                                                              "and shape");
        return std::nullopt;
      }
      // Peek leaves the brace in place for the loop's own Take, which is how a comma before the
      // closing brace can be there or not.
      if (!Take(',') && Peek() != '}') return Fail(", or }", error);
    }
    // Writers pad the header with spaces and a newline so that the samples start aligned; only
    // blanks may follow the dictionary.
    Blanks();
    if (at_ != text_.size()) return Fail("nothing after the dictionary", error);
    if (!descr || !order || !shape) {
      error = std::string("the header lacks the key ") +
              (!descr ? "'descr'" : !order ? "'fortran_order'" : "'shape'");
      return std::nullopt;
    }
    return header;
  }

 private:
  // Always returns nothing, so that callers can return its result directly. The byte told counts
  // from 1 and is where reading stopped.
  std::optional<NpyHeader> Fail(const std::string& expected, std::string& error) {
    if (error.empty()) {
      error = "the header is not the dictionary of a .npy file: at byte " +
              std::to_string(at_ + 1) + " of its text, " + expected + " was expected";
    }
    return std::nullopt;
  }
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // The end of the text reads as a zero character, which equals no token looked for here, so Take
  // and String fail at the end without a bounds check of their own.
  char Peek() {
    Blanks();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view word) {
    Blanks();
    // Only as many characters as word has are compared, so "Truex" passes here and is refused
    // afterwards, where Parse wants a comma or a closing brace.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // A string in single or double quotes, without escapes (no key or dtype has one).
  bool String(std::string& value) {
    const char quote = Peek();
    if (quote != '\'' && quote != '"') return false;
    // at_ moves only once the whole string is accepted, so a failure is told at its opening quote.
    const std::size_t end = text_.find(quote, at_ + 1);
    if (end == std::string_view::npos) return false;
    value = std::string(text_.substr(at_ + 1, end - at_ - 1));
    if (value.find('\\') != std::string::npos) return false;
    at_ = end + 1;
    return true;
  }
  // Reads "(4, 5, 6)", "(4,)" and "()", the last giving no values. A comma leads back to the
  // loop's test, which lets the closing bracket follow it.
  bool Tuple(std::vector<std::int64_t>& values) {
    if (!Take('(')) return false;
    while (!Take(')')) {
      Blanks();
      std::int64_t value = 0;
      std::size_t digits = 0;
      for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_, ++digits) {
        // Tested before multiplying, so that value * 10 + 9, the most the next step can make,
        // still fits 64 bits.
        if (value > (INT64_MAX - 9) / 10) return false;
        value = value * 10 + (text_[at_] - '0');
      }
      // No digit here means a sign, a second comma or other text, so negative extents are refused
      // too.
      if (digits == 0) return false;
      values.push_back(value);
      // A tuple of one needs its comma: (5) is a number, not a tuple.
      if (!Take(',')) {
        if (values.size() == 1 || !Take(')')) return false;
        break;
      }
    }
    return true;
  }

  std::string_view text_;
  // Never passes text_.size(), which substr needs in order not to throw.
  std::size_t at_ = 0;
};

struct Dtype {
  SampleType type;
  // Also false for the sign |, which marks types where byte order does not matter.
  bool bigEndian;
};

// Takes a byte order sign and a two-character code: "<i2" gives kI16 with bigEndian false, ">f4"
// gives kF32 with it true. A code not in the table, such as "i8", gives nothing.
std::optional<Dtype> DtypeOf(const std::string& descr) {
  if (descr.size() != 3 || (descr[0] != '<' && descr[0] != '>' && descr[0] != '|')) {
    return std::nullopt;
  }
  const std::string_view code = std::string_view(descr).substr(1);
  static constexpr std::pair<std::string_view, SampleType> kCodes[] = {
      {"u1", SampleType::kU8},  {"u2", SampleType::kU16}, {"i2", SampleType::kI16},
      {"u4", SampleType::kU32}, {"i4", SampleType::kI32}, {"f4", SampleType::kF32},
      {"f8", SampleType::kF64}};
  for (const auto& [name, type] : kCodes) {
    if (code == name) return Dtype{type, descr[0] == '>'};
  }
  return std::nullopt;
}

// Written as Python writes a tuple, so one axis keeps its comma: (5,) but (2, 3).
std::string ShapeText(const std::vector<std::int64_t>& shape) {
  std::string text = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(shape[i]);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

// An array whose memory order is not the volume's: slices are gathered from whole pieces of
// the file, several at a time, never one read per sample. The file's axes, slowest first, are
// file axes 0, 1, 2; volumeAxis[k] says which of x (0), y (1), z (2) file axis k is.
class GatheredSource final : public SampleSource {
 public:
  // Every size must be at least 1, since the slice's byte count divides below; Open refuses shapes
  // with a zero before it builds one.
  GatheredSource(detail::SliceFile file, std::uint64_t start, std::array<std::int32_t, 3> sizes,
                 Dtype dtype, std::array<int, 3> extents, std::array<int, 3> volumeAxis)
      : file_(std::move(file)), start_(start), sizes_(sizes), dtype_(dtype), extents_(extents),
        volumeAxis_(volumeAxis) {
    sampleBytes_ = SampleBytes(dtype.type);
    sliceBytes_ = static_cast<std::size_t>(sizes[0]) * static_cast<std::size_t>(sizes[1]) *
                  sampleBytes_;
    // As many whole slices as fit in kHeldBytes, but at least one and no more than there are.
    // Slices of 1024 x 1024 four-byte samples take 4 MiB each, so 16 are held; a slice larger than
    // the limit is held alone.
    held_ = static_cast<std::int32_t>(
        std::clamp<std::size_t>(kHeldBytes / sliceBytes_, 1, static_cast<std::size_t>(sizes[2])));
  }

  std::array<std::int32_t, 3> Sizes() const noexcept override { return sizes_; }
  SampleType Type() const noexcept override { return dtype_.type; }

  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) override {
    try {
      if (slices_.empty() || z < first_ || z >= first_ + held_) {
        // Batches start at multiples of held_: with 16 held, z = 37 gathers from slice 32, and
        // slices 32 to 47 are then served from memory.
        first_ = z / held_ * held_;
        if (!Gather(failure)) {
          // An emptied buffer makes the next call gather again, so a batch left half filled by a
          // failed read is never handed out.
          slices_.clear();
          return false;
        }
      }
      std::memcpy(slice.data(),
                  slices_.data() + static_cast<std::size_t>(z - first_) * sliceBytes_,
                  sliceBytes_);
      return true;
    } catch (const std::bad_alloc&) {
      failure.failure = LoadFailure::kNoMemory;
      failure.reason = detail::kBuffersCannotBeHeld;
      return false;
    }
  }

 private:
  // Fills slices_ with slices first_ .. first_ + held_ - 1 (or to the last).
  bool Gather(LoadResult& failure) {
    // The last batch may be short: of 40 slices with 16 held, the one from slice 32 has 8.
    const std::int32_t count = std::min(held_, sizes_[2] - first_);
    slices_.assign(static_cast<std::size_t>(count) * sliceBytes_, std::byte{0});
    // Where a step along each file axis goes in slices_, in samples.
    const std::size_t steps[3] = {1, static_cast<std::size_t>(sizes_[0]),
                                  static_cast<std::size_t>(sizes_[0]) *
                                      static_cast<std::size_t>(sizes_[1])};
    std::array<std::size_t, 3> step{};
    int zAxis = 0;
    for (int k = 0; k < 3; ++k) {
      // For sizes 4 x 3 x 2 in a file that stores z fastest and x slowest, volumeAxis is {0, 1, 2}
      // and step becomes {1, 4, 12}: neighbours in the file land a whole slice apart.
      step[k] = steps[volumeAxis_[k]];
      if (volumeAxis_[k] == 2) zAxis = k;
    }
    // The range along each file axis that holds the wanted slices.
    std::array<std::int64_t, 3> low{0, 0, 0};
    std::array<std::int64_t, 3> high{extents_[0], extents_[1], extents_[2]};
    // Only the z axis is narrowed. With z slowest this picks planes of the file, with z in the
    // middle it picks rows of each plane, and with z fastest every row is read and Scatter drops
    // the samples outside the batch.
    low[zAxis] = first_;
    high[zAxis] = first_ + count;
    const std::uint64_t row = static_cast<std::uint64_t>(extents_[2]);
    const std::uint64_t plane = static_cast<std::uint64_t>(extents_[1]) * row;
    // Whole rows of the file's fastest axis are read, wanted or not, in pieces.
    for (std::int64_t i0 = low[0]; i0 < high[0]; ++i0) {
      // begin, end and at count samples from the array's first one; bytes and the header come in
      // only at the read.
      const std::uint64_t begin = static_cast<std::uint64_t>(i0) * plane +
                                  static_cast<std::uint64_t>(low[1]) * row;
      const std::uint64_t end = static_cast<std::uint64_t>(i0) * plane +
                                static_cast<std::uint64_t>(high[1]) * row;
      // Counted in whole samples, so a piece never splits one. It can split a row, and Scatter
      // takes up again in the middle of it.
      const std::uint64_t pieceSamples = std::max<std::uint64_t>(kPieceBytes / sampleBytes_, 1);
      for (std::uint64_t at = begin; at < end; at += pieceSamples) {
        const std::uint64_t samples = std::min(pieceSamples, end - at);
        piece_.resize(samples * sampleBytes_);
        if (!detail::ReadExactly(file_.get(), piece_.data(), piece_.size(),
                                 start_ + at * sampleBytes_, failure)) {
          return false;
        }
        // Swapped while the samples are still side by side, so that Scatter and ReadSlice only
        // have to copy.
        if (detail::NeedsSwap(dtype_.bigEndian)) detail::SwapSampleBytes(piece_, sampleBytes_);
        Scatter(at, samples, i0, low, high, step, zAxis);
      }
    }
    return true;
  }

  // Copies the wanted samples of a piece (samples from file index at, within plane i0) into
  // slices_.
  void Scatter(std::uint64_t at, std::uint64_t samples, std::int64_t i0,
               const std::array<std::int64_t, 3>& low, const std::array<std::int64_t, 3>& high,
               const std::array<std::size_t, 3>& step, int zAxis) {
    const std::uint64_t row = static_cast<std::uint64_t>(extents_[2]);
    // Turns the index into a row and a place in it. With 3 rows of 5 in a plane, index 22 in plane
    // 1 is 7 into the plane, so i1 = 1 and i2 = 2.
    const std::uint64_t inPlane =
        at - static_cast<std::uint64_t>(i0) * static_cast<std::uint64_t>(extents_[1]) * row;
    std::int64_t i1 = static_cast<std::int64_t>(inPlane / row);
    std::int64_t i2 = static_cast<std::int64_t>(inPlane % row);
    // slices_ begins at slice first_, so an index along z counts from the batch's start; along the
    // other axes it counts from 0.
    const auto relative = [&](int axis, std::int64_t index) {
      return static_cast<std::size_t>(index - (axis == zAxis ? low[axis] : 0)) * step[axis];
    };
    std::uint64_t done = 0;
    while (done < samples) {
      // Goes to the end of the row or of the piece, whichever is nearer. Ten samples from place 2
      // of rows of 5 are taken as runs of 3, 5 and 2.
      const std::uint64_t run = std::min<std::uint64_t>(samples - done, row - i2);
      // Clips the run to the wanted range of the fastest axis, which cuts something off only where
      // that axis is z. A run wholly outside is skipped but still counted in done.
      const std::int64_t from = std::max<std::int64_t>(i2, low[2]);
      const std::int64_t to = std::min<std::int64_t>(i2 + static_cast<std::int64_t>(run), high[2]);
      if (from < to) {
        const std::size_t base = relative(0, i0) + relative(1, i1);
        // done is where this run starts in the piece, and from - i2 steps over the samples clipped
        // off its front.
        const std::byte* source = piece_.data() + (done + (from - i2)) * sampleBytes_;
        const std::size_t first = base + relative(2, from);
        CopyStrided(source, static_cast<std::size_t>(to - from), first, step[2]);
      }
      done += run;
      // Only the first run of a piece can start inside a row; those after it start at the row's
      // beginning.
      i2 = 0;
      ++i1;
    }
  }

  // first and stride are in samples, not bytes. The source is read without gaps and the target is
  // written stride samples apart.
  void CopyStrided(const std::byte* source, std::size_t count, std::size_t first,
                   std::size_t stride) {
    const auto copy = [&](auto word) {
      using Word = decltype(word);
      std::byte* target = slices_.data();
      for (std::size_t i = 0; i < count; ++i) {
        // memcpy of a fixed size needs no alignment of the byte buffers and compiles to a plain
        // load and store.
        std::memcpy(target + (first + i * stride) * sizeof(Word), source + i * sizeof(Word),
                    sizeof(Word));
      }
    };
    // Only the width matters for moving samples, so real ones are copied as whole numbers of the
    // same size with their bits unchanged.
    switch (sampleBytes_) {
      case 1: copy(std::uint8_t{}); break;
      case 2: copy(std::uint16_t{}); break;
      case 4: copy(std::uint32_t{}); break;
      default: copy(std::uint64_t{}); break;
    }
  }

  detail::SliceFile file_;
  // The byte in the file where the first sample lies, just after the header.
  std::uint64_t start_;
  std::array<std::int32_t, 3> sizes_;
  Dtype dtype_;
  // The same three numbers as sizes_, but in the file's order, slowest first, where sizes_ is x,
  // y, z.
  std::array<int, 3> extents_;
  std::array<int, 3> volumeAxis_;
  std::size_t sampleBytes_ = 1;
  std::size_t sliceBytes_ = 1;
  std::int32_t held_ = 1;
  // The batch's first slice; it means something only while slices_ is not empty.
  std::int32_t first_ = 0;
  std::vector<std::byte> slices_;
  // A member so that its memory is reused from piece to piece and from batch to batch.
  std::vector<std::byte> piece_;
};

OpenedSource Open(const std::filesystem::path& path, std::string_view axes) {
  // Checked before anything else, because finding z in the axes and turning their letters into
  // indices below rely on each letter being there once.
  if (!IsArrayAxes(axes)) return detail::RefusedSource(LoadFailure::kBadFormat, "the axes are not x, y and z");
  detail::OpenedSliceFile opened = detail::OpenSliceFile(path);
  if (!opened.file) return detail::RefusedSource(opened.outcome.failure, std::move(opened.outcome.reason));
  std::FILE* file = opened.file.get();
  LoadResult failure;
  std::uint8_t lead[12] = {};
  // A file shorter than 12 bytes is read as far as it goes, so that it is refused for what it
  // holds and not as a failed read.
  const std::size_t leadBytes = static_cast<std::size_t>(std::min<std::uint64_t>(opened.length, 12));
  if (!detail::ReadExactly(file, lead, leadBytes, 0, failure)) {
    return detail::RefusedSource(failure.failure, std::move(failure.reason));
  }
  // Ten bytes are the least any version needs: six of magic, two of version and a two-byte header
  // length.
  if (leadBytes < 10 || std::memcmp(lead, kMagic.data(), kMagic.size()) != 0) {
    return detail::RefusedSource(LoadFailure::kBadFormat,
                   "the file is not a NumPy array: it does not start with \\x93NUMPY and a "
                   "version");
  }
  const int major = lead[6];
  const int minor = lead[7];
  if (major < 1 || major > 3 || minor != 0) {
    return detail::RefusedSource(LoadFailure::kBadFormat, "the .npy format version " + std::to_string(major) +
                                                "." + std::to_string(minor) +
                                                " is not one of 1.0, 2.0 and 3.0");
  }
  // Version 1 gives the header's length in two bytes, later ones in four, so the text starts at
  // byte 10 or 12.
  const std::size_t lengthBytes = major == 1 ? 2 : 4;
  if (leadBytes < 8 + lengthBytes) {
    return detail::RefusedSource(LoadFailure::kBadFormat,
                   "the file ends in its header: it has " + std::to_string(opened.length) +
                       " bytes");
  }
  // The length is stored lowest byte first and put together byte by byte, so the host's own order
  // does not matter: 0x76, 0x00 gives 118.
  std::uint32_t headerLength = lead[8] | static_cast<std::uint32_t>(lead[9]) << 8;
  if (major > 1) {
    headerLength |= static_cast<std::uint32_t>(lead[10]) << 16 |
                    static_cast<std::uint32_t>(lead[11]) << 24;
  }
  // Summed in 64 bits, so that even the largest claimed length cannot wrap. A version 1 header of
  // 118 bytes puts the samples at byte 128.
  const std::uint64_t start = 8 + lengthBytes + std::uint64_t{headerLength};
  // Judged before the string for the text is allocated, so a false length cannot ask for
  // gigabytes.
  if (headerLength > kLongestHeader) {
    return detail::RefusedSource(LoadFailure::kBadFormat, "the header claims " + std::to_string(headerLength) +
                                                " bytes, more than any array's");
  }
  if (opened.length < start) {
    return detail::RefusedSource(LoadFailure::kBadFormat, "the file ends in its header: the header claims " +
                                                std::to_string(headerLength) + " bytes after " +
                                                std::to_string(8 + lengthBytes) +
                                                "; the file has " +
                                                std::to_string(opened.length));
  }
  std::string text(headerLength, '\0');
  if (!detail::ReadExactly(file, text.data(), text.size(), 8 + lengthBytes, failure)) {
    return detail::RefusedSource(failure.failure, std::move(failure.reason));
  }
  std::string error;
  const std::optional<NpyHeader> header = HeaderParser(text).Parse(error);
  if (!header) return detail::RefusedSource(LoadFailure::kBadFormat, error);
  const std::optional<Dtype> dtype = DtypeOf(header->descr);
  if (!dtype) {
    // Only chooses the wording; the dtype is refused either way.
    const bool objects = header->descr.find('O') != std::string::npos;
    return detail::RefusedSource(LoadFailure::kBadFormat,
                   "the dtype '" + header->descr + "' is " +
                       (objects ? "an array of Python objects, which holds no samples"
                                : "not one of u1, u2, i2, u4, i4, f4 and f8 (in either byte "
                                  "order)"));
  }
  const std::vector<std::int64_t>& shape = header->shape;
  if (shape.size() != 2 && shape.size() != 3) {
    return detail::RefusedSource(LoadFailure::kBadFormat, "the shape " + ShapeText(shape) + " has " +
                                                std::to_string(shape.size()) +
                                                (shape.size() == 1 ? " axis" : " axes") +
                                                "; a volume has 3, or 2 for one slice");
  }
  // A 2-D array is one slice: its axes are those named without z.
  std::string named(axes);
  if (shape.size() == 2) named.erase(named.find('z'), 1);
  std::array<std::int64_t, 3> extents{1, 1, 1};
  std::array<int, 3> volumeAxis{};
  std::array<std::int64_t, 3> sizes{1, 1, 1};
  // A 2-D shape fills file axes 1 and 2 and leaves axis 0, with extent 1, for z.
  const std::size_t offset = 3 - shape.size();
  // Shape (2, 3, 4) with axes "zyx" gives sizes {4, 3, 2}. In C order extents is {2, 3, 4} and
  // volumeAxis {2, 1, 0}, the volume's own order; in Fortran order they are {4, 3, 2} and {0, 1,
  // 2}, and the array is gathered.
  for (std::size_t k = 0; k < shape.size(); ++k) {
    const int axis = named[k] - 'x';
    sizes[static_cast<std::size_t>(axis)] = shape[k];
    // The file's axes slowest first: C order is the shape's, Fortran order its reverse.
    const std::size_t fileAxis =
        offset + (header->fortranOrder ? shape.size() - 1 - k : k);
    extents[fileAxis] = shape[k];
    volumeAxis[fileAxis] = axis;
  }
  if (shape.size() == 2) volumeAxis[0] = 2;  // the slice's one z, slowest of all
  // Refused here, before GatheredSource would divide by a slice of no bytes.
  if (std::find(shape.begin(), shape.end(), 0) != shape.end()) {
    return detail::RefusedSource(LoadFailure::kBadSize, "the shape " + ShapeText(shape) + " holds no cell");
  }
  // The file's length is judged first: a grid too large to hold is no reason for a file that
  // does not hold it.
  const std::optional<std::uint64_t> body = detail::BodyBytes(sizes, dtype->type);
  // The middle test keeps start + *body from wrapping. The length must match exactly, so a file
  // with bytes left over is refused as one cut short is.
  if (!body || *body > UINT64_MAX - start || opened.length != start + *body) {
    return detail::RefusedSource(LoadFailure::kBadFormat,
                   "the shape " + ShapeText(shape) + " of '" + header->descr + "' needs " +
                       detail::ByteCountText(body) + " bytes after the " +
                       std::to_string(start) + "-byte header; the file has " +
                       std::to_string(opened.length));
  }
  // The order matters: the casts are right only once each size is known to fit 32 bits, and the
  // count is dereferenced only once it is known to exist.
  if (sizes[0] > INT32_MAX || sizes[1] > INT32_MAX || sizes[2] > INT32_MAX ||
      !CountCells(static_cast<std::int32_t>(sizes[0]), static_cast<std::int32_t>(sizes[1]),
                  static_cast<std::int32_t>(sizes[2])) ||
      *CountCells(static_cast<std::int32_t>(sizes[0]), static_cast<std::int32_t>(sizes[1]),
                  static_cast<std::int32_t>(sizes[2])) > kMaxCells) {
    return detail::RefusedSource(LoadFailure::kNoMemory, GridCannotBeHeld(sizes[0], sizes[1], sizes[2]));
  }
  const std::array<std::int32_t, 3> volumeSizes{static_cast<std::int32_t>(sizes[0]),
                                                static_cast<std::int32_t>(sizes[1]),
                                                static_cast<std::int32_t>(sizes[2])};
  // The file's slowest axis is z, then y, then x. A 2-D array in C order with its rows along x
  // comes here too, its single z having been put at axis 0.
  if (volumeAxis == std::array<int, 3>{2, 1, 0}) {
    // Stored as the volume is, x fastest: a raw file after its header.
    RawLayout layout;
    layout.sizes = volumeSizes;
    layout.type = dtype->type;
    layout.order = dtype->bigEndian ? ByteOrder::kBig : ByteOrder::kLittle;
    layout.skip = start;
    return detail::OpenedWith(detail::MakeRawSource(std::move(opened.file), layout));
  }
  return detail::OpenedWith(std::make_unique<GatheredSource>(
      std::move(opened.file), start, volumeSizes, *dtype,
      std::array<int, 3>{static_cast<int>(extents[0]), static_cast<int>(extents[1]),
                         static_cast<int>(extents[2])},
      volumeAxis));
}

}  // namespace

bool IsArrayAxes(std::string_view axes) noexcept {
  // The length is tested first because this form of is_permutation takes the second range to be as
  // long as the first. A repeated letter, as in "xxz", fails.
  return axes.size() == 3 && std::is_permutation(axes.begin(), axes.end(), "xyz");
}

OpenedSource OpenNpy(const std::filesystem::path& path, std::string_view axes) {
  // Open builds strings and buffers that can throw, so it runs inside GuardedOpen and is not
  // called directly.
  return detail::GuardedOpen([&] { return Open(path, axes); });
}

}  // namespace voxloom
