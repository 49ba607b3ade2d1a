#include "core/detail/parallel_value_reader.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/detail/cell_sinks.h"
#include "core/detail/fast_field_parser.h"
#include "core/detail/field_scanner.h"
#include "core/detail/positioned_read.h"

namespace voxloom {
namespace {

// How far from its nominal place a cut may move to land right after a separator. A cut
// that finds none (a very long field or run of blanks) stops the parallel read there.
constexpr std::size_t kCutSearch = 64;

// The index just after the first separator in text[from, to), or nothing.
std::optional<std::size_t> AfterSeparator(const char* text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (FieldScanner::IsSeparator(text[i])) return i + 1;
  }
  return std::nullopt;
}

// One thread's memory: a chunk's text with its margins, and the values parsed from it.
template <class Value>
struct ChunkBuffers {
  std::unique_ptr<char[]> text;
  std::unique_ptr<Value[]> values;
};

// A chunk as its thread found it.
struct ParsedChunk {
  ParsedRun run;                // run.whole is false also when the chunk could not be cut or read
  std::uint64_t endOffset = 0;  // where the next chunk starts
};

template <class Codec, class Sink>
class ChunkedRead {
 public:
  using Buffers = ChunkBuffers<typename Codec::Value>;

  ChunkedRead(std::FILE* file, std::uint64_t begin, std::uint64_t fileSize, Sink& sink,
              std::size_t chunkSize, const ReadProgress& progress)
      : file_(file),
        begin_(begin),
        fileSize_(fileSize),
        sink_(sink),
        chunkSize_(chunkSize),
        progress_(progress),
        cutSearch_(std::min(kCutSearch, chunkSize)),
        chunkCount_((fileSize - begin + chunkSize - 1) / chunkSize),
        resumeOffset_(begin) {}

  std::size_t TextBufferSize() const noexcept {
    return chunkSize_ + cutSearch_ + 1 + kParsePadding;
  }
  std::size_t ValueBufferSize() const noexcept { return (chunkSize_ + cutSearch_) / 2 + 1; }

  // The most chunks ever read at once: as many as it takes, at their densest, to hold every
  // cell (see IsNeeded), and no more than there are.
  std::size_t ChunksNeededAtMost() const noexcept {
    return std::min(chunkCount_, (sink_.Size() + ValueBufferSize() - 1) / ValueBufferSize());
  }

  // Takes chunks in order until none is left or the read stops; safe on any thread.
  // A failing mutex is beyond repair here, so its exception ends the program.
  void Work(Buffers& buffers) noexcept {
    for (;;) {
      std::size_t chunk = 0;
      {
        std::unique_lock lock(mutex_);
        turn_.wait(lock,
                   [&] { return stopped_ || nextChunk_ == chunkCount_ || IsNeeded(nextChunk_); });
        if (stopped_ || nextChunk_ == chunkCount_) return;
        chunk = nextChunk_++;
      }
      if (!Commit(chunk, Parse(chunk, buffers), buffers)) return;
    }
  }

  ParallelReadProgress Progress() const noexcept { return {cellsStored_, resumeOffset_}; }

 private:
  // Whether the chunks taken before this one surely hold too few fields for the cells still
  // empty, so that this one holds text before the last cell's field ends: what follows that
  // field is thus never read, short of the rest of the chunk it ends in. Needs the lock.
  bool IsNeeded(std::size_t chunk) const noexcept {
    const std::size_t pending = chunk - committedChunks_;
    return pending * ValueBufferSize() < sink_.Size() - cellsStored_;
  }

  std::uint64_t NominalStart(std::size_t chunk) const noexcept {
    return begin_ + static_cast<std::uint64_t>(chunk) * chunkSize_;
  }

  // Reads the chunk from the byte before its nominal start (a separator there, as at the
  // very first chunk, puts the cut on the nominal start) to past its nominal end, where the
  // next chunk's thread finds the same cut in the same bytes.
  ParsedChunk Parse(std::size_t chunk, Buffers& buffers) const noexcept {
    const bool last = chunk + 1 == chunkCount_;
    const std::uint64_t from = NominalStart(chunk) - 1;
    const std::uint64_t to =
        last ? fileSize_ : std::min(NominalStart(chunk + 1) + cutSearch_, fileSize_);
    const auto size = static_cast<std::size_t>(to - from);
    char* const text = buffers.text.get();
    ParsedChunk parsed;
    if (ReadAt(file_, text, size, from) != size) return parsed;

    const std::optional<std::size_t> start =
        AfterSeparator(text, 0, std::min(cutSearch_ + 1, size));
    std::optional<std::size_t> end = size;
    if (!last) end = AfterSeparator(text, chunkSize_, size);
    if (!start || !end) return parsed;
    parsed.run =
        ParseCellValues<Codec>(text + *start, text + *end, last, buffers.values.get(), classifier_);
    parsed.endOffset = from + *end;
    return parsed;
  }

  // Waits for the chunks before this one, then stores its values or stops the read. Returns
  // whether the read goes on.
  bool Commit(std::size_t chunk, const ParsedChunk& parsed, const Buffers& buffers) noexcept {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return committedChunks_ == chunk || stopped_; });
    if (stopped_) return false;
    const std::size_t first = cellsStored_;
    const std::size_t needed = sink_.Size() - first;
    std::size_t count = 0;
    if (parsed.run.values >= needed) {
      count = needed;
      stopped_ = true;
    } else if (parsed.run.whole && chunk + 1 < chunkCount_) {
      count = parsed.run.values;
      resumeOffset_ = parsed.endOffset;
      ++committedChunks_;
    } else {
      // The sequential scanner takes over at this chunk's start and finds out why.
      stopped_ = true;
    }
    cellsStored_ += count;
    // Under the lock, so that reports come one at a time and in order.
    if (count > 0 && progress_) progress_(parsed.endOffset);
    const bool goesOn = !stopped_;
    lock.unlock();
    turn_.notify_all();
    // The cells of later chunks lie beyond these, so the store needs no lock.
    sink_.Store(first, buffers.values.get(), count);
    return goesOn;
  }

  std::FILE* const file_;
  const std::uint64_t begin_;
  const std::uint64_t fileSize_;
  Sink& sink_;
  const std::size_t chunkSize_;
  const ReadProgress& progress_;
  const std::size_t cutSearch_;
  const std::size_t chunkCount_;
  const ByteClassifier classifier_ = FastestByteClassifier();

  std::mutex mutex_;
  std::condition_variable turn_;
  std::size_t nextChunk_ = 0;
  std::size_t committedChunks_ = 0;
  bool stopped_ = false;
  std::size_t cellsStored_ = 0;
  std::uint64_t resumeOffset_;
};

unsigned ThreadCount(unsigned wanted, std::size_t chunksAtOnce) noexcept {
  if (wanted == 0) wanted = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(wanted, chunksAtOnce));
}

}  // namespace

template <class Codec, class Sink>
ParallelReadProgress ReadValuesInParallel(std::FILE* file, std::uint64_t begin,
                                          std::uint64_t fileSize, Sink& sink,
                                          const ParallelReadSettings& settings) noexcept {
  if (begin == 0 || begin >= fileSize || sink.Size() == 0) return {0, begin};
  using Read = ChunkedRead<Codec, Sink>;
  Read read(file, begin, fileSize, sink,
            std::clamp<std::size_t>(settings.chunkSize, 1, kMaxChunkSize), settings.progress);
  const unsigned threads = ThreadCount(settings.threads, read.ChunksNeededAtMost());

  std::vector<typename Read::Buffers> buffers;
  std::vector<std::thread> helpers;
  try {
    buffers.resize(threads);
    helpers.reserve(threads - 1);
  } catch (const std::bad_alloc&) {
    return {0, begin};
  }
  for (typename Read::Buffers& own : buffers) {
    own.text.reset(new (std::nothrow) char[read.TextBufferSize()]());
    own.values.reset(new (std::nothrow) typename Codec::Value[read.ValueBufferSize()]);
    if (!own.text || !own.values) return {0, begin};
  }

  for (unsigned i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back([&read, &own = buffers[i]] { read.Work(own); });
    } catch (const std::system_error&) {
      // Fewer threads only make the read slower; the ones started carry on.
      break;
    }
  }
  read.Work(buffers[0]);
  for (std::thread& helper : helpers) helper.join();
  return read.Progress();
}

// Every codec and sink the readers combine.
#define VOXLOOM_PARALLEL_READ(Codec, Sink)                                                 \
  template ParallelReadProgress ReadValuesInParallel<Codec, Sink>(                          \
      std::FILE*, std::uint64_t, std::uint64_t, Sink&, const ParallelReadSettings&) noexcept;
VOXLOOM_PARALLEL_READ(WholeCells<std::uint8_t>, GridSink<std::uint8_t>)
VOXLOOM_PARALLEL_READ(WholeCells<std::uint16_t>, GridSink<std::uint16_t>)
VOXLOOM_PARALLEL_READ(WholeCells<std::uint32_t>, GridSink<std::uint32_t>)
VOXLOOM_PARALLEL_READ(RealValues, MappedGridSink<std::uint8_t>)
VOXLOOM_PARALLEL_READ(RealValues, MappedGridSink<std::uint16_t>)
VOXLOOM_PARALLEL_READ(RealValues, MappedGridSink<std::uint32_t>)
VOXLOOM_PARALLEL_READ(RealValues, RangeSink)
#undef VOXLOOM_PARALLEL_READ

}  // namespace voxloom
