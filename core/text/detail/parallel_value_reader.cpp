#include "core/text/detail/parallel_value_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/text/detail/cell_sinks.h"
#include "core/text/detail/fast_field_parser.h"
#include "core/text/detail/field_scanner.h"
#include "core/detail/positioned_read.h"
#include "core/process/usable_cpus.h"
#include "core/volume/detail/kernel_hints.h"

namespace voxloom::detail {
namespace {

// How far from its nominal place a cut may move to land right after a separator. A cut
// that finds none (a very long field or run of blanks) stops the parallel read there.
constexpr std::size_t kCutSearch = 64;

// A thread's memory, its chunk of text and the values of the chunks it parsed ahead, stays
// under this.
constexpr std::size_t kThreadMemory = std::size_t{16} << 20;
// Chunks a thread may parse before the ones it waits on are counted: enough to ride out the
// time slice another thread loses to the rest of a busy machine.
constexpr std::size_t kMostChunksAhead = 32;

// The index just after the first separator of the layout in text[from, to), or nothing.
std::optional<std::size_t> AfterSeparator(const char* text, std::size_t from, std::size_t to,
                                          const TextLayout& layout) {
  for (std::size_t i = from; i < to; ++i) {
    if (FieldScanner::IsSeparator(text[i], layout)) return i + 1;
  }
  return std::nullopt;
}

// Adds the time since the last lap (or the start) to a phase's total.
class Stopwatch {
 public:
  void Lap(std::chrono::nanoseconds& total) noexcept {
    const auto now = std::chrono::steady_clock::now();
    total += now - last_;
    last_ = now;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// What the thread that parsed a chunk tells the others, and what counting it tells that
// thread back. Each slot serves one chunk only, so neither side ever waits for the other to be
// done with it.
struct ChunkSlot {
  // Written by the chunk's thread before it sets parsed.
  ParsedRun run;                // run.whole is false also when the chunk could not be cut or read
  std::uint64_t endOffset = 0;  // where the next chunk starts
  bool inPlace = false;         // parsed straight into its cells
  std::atomic<bool> parsed{false};
  // Written when the chunk is counted, before countedChunks_ passes it; a chunk after the one
  // that stops the read is never counted and keeps these zeros.
  std::size_t firstCell = 0;
  std::size_t cellsToCopy = 0;
  // Set once the chunk's cells hold their values for good: when counted, for a chunk parsed
  // in place, else once copied.
  std::atomic<bool> stored{false};
};

// One thread's memory: a chunk's text with its margins, and buffers for the values of chunks
// parsed before their first cell is known, in one block that asks for huge pages, so that its
// first touch costs a few faults rather than one per 4 KiB. Kept for the next read of the same
// shape, as the pages once touched are the costly part of a read of a few megabytes.
template <class Value>
class ThreadBuffers {
 public:
  // Makes the buffers ready for a read, reusing those of the last read when they have its
  // sizes; false when they cannot be allocated. The lists of them may throw bad_alloc.
  bool Prepare(std::size_t textSize, std::size_t valueSize, std::size_t count) {
    waiting.clear();
    spent = {};
    if (!block_ || textSize != textSize_ || valueSize != valueSize_ || count != count_) {
      // The values start on a boundary of their type, after the text.
      const std::size_t valuesAt = (textSize + alignof(Value) - 1) / alignof(Value) * alignof(Value);
      const std::size_t bytes = valuesAt + valueSize * count * sizeof(Value);
      block_.reset(static_cast<char*>(
          ::operator new(RoundedUp(bytes), std::align_val_t{kBlockAlignment}, std::nothrow)));
      if (!block_) return false;
      AdviseHugePages(block_.get(), RoundedUp(bytes));
      // The parser may look past the text's end: what it finds there is never undefined.
      std::memset(block_.get(), 0, textSize);
      values_ = reinterpret_cast<Value*>(block_.get() + valuesAt);
      textSize_ = textSize;
      valueSize_ = valueSize;
      count_ = count;
    }
    free_.clear();
    waiting.reserve(count);
    free_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) free_.push_back(values_ + i * valueSize);
    return true;
  }

  char* Text() noexcept { return block_.get(); }
  bool HasFreeValues() const noexcept { return !free_.empty(); }
  Value* TakeValues() noexcept {
    Value* values = free_.back();
    free_.pop_back();
    return values;
  }
  void ReturnValues(Value* values) noexcept { free_.push_back(values); }

  // Chunks parsed into a values buffer, in the order taken, waiting to be counted.
  struct Waiting {
    std::size_t chunk;
    Value* values;
  };
  std::vector<Waiting> waiting;
  ReadTimings spent;

 private:
  // A huge page's size: the block is aligned to it and a multiple of it, so that all of it
  // can be backed by huge pages.
  static constexpr std::size_t kBlockAlignment = std::size_t{2} << 20;
  static std::size_t RoundedUp(std::size_t bytes) noexcept {
    return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
  }
  struct Free {
    void operator()(char* block) const noexcept {
      ::operator delete(block, std::align_val_t{kBlockAlignment});
    }
  };

  std::unique_ptr<char[], Free> block_;
  Value* values_ = nullptr;
  std::size_t textSize_ = 0;
  std::size_t valueSize_ = 0;
  std::size_t count_ = 0;
  std::vector<Value*> free_;
};

// The threads' buffers of the process's reads, kept from one read to the next: a read takes
// as many as it has threads and gives them back when done, so that reads side by side (a
// batch) each have their own.
template <class Value>
class KeptBuffers {
 public:
  using Buffers = ThreadBuffers<Value>;

  // Takes count buffers, made anew where too few are kept; throws bad_alloc.
  explicit KeptBuffers(std::size_t count) {
    {
      const std::lock_guard lock(mutex_);
      while (!kept_.empty() && taken_.size() < count) {
        taken_.push_back(std::move(kept_.back()));
        kept_.pop_back();
      }
    }
    while (taken_.size() < count) taken_.push_back(std::make_unique<Buffers>());
  }
  ~KeptBuffers() {
    const std::lock_guard lock(mutex_);
    for (std::unique_ptr<Buffers>& buffers : taken_) kept_.push_back(std::move(buffers));
  }
  KeptBuffers(const KeptBuffers&) = delete;
  KeptBuffers& operator=(const KeptBuffers&) = delete;

  Buffers& operator[](std::size_t i) noexcept { return *taken_[i]; }

 private:
  std::vector<std::unique_ptr<Buffers>> taken_;
  static inline std::mutex mutex_;
  static inline std::vector<std::unique_ptr<Buffers>> kept_;
};

template <class Codec, class Sink>
class ChunkedRead {
 public:
  using Value = typename Codec::Value;
  using Buffers = ThreadBuffers<Value>;

  ChunkedRead(std::FILE* file, std::uint64_t begin, std::uint64_t fileSize, Sink& sink,
              std::size_t chunkSize, const TextLayout& layout, const ReadProgress& progress,
              const FinalCells& cellsFinal, ByteClassifier classifier)
      : file_(file),
        begin_(begin),
        fileSize_(fileSize),
        sink_(sink),
        chunkSize_(chunkSize),
        layout_(layout),
        progress_(progress),
        cellsFinal_(cellsFinal),
        cutSearch_(std::min(kCutSearch, chunkSize)),
        chunkCount_((fileSize - begin + chunkSize - 1) / chunkSize),
        classifier_(classifier),
        resumeOffset_(begin) {}

  std::size_t TextBufferSize() const noexcept {
    return chunkSize_ + cutSearch_ + 1 + kParsePadding;
  }
  // The most fields a chunk's text can hold, and the room its parse needs.
  std::size_t MostValuesPerChunk() const noexcept { return (chunkSize_ + cutSearch_) / 2 + 1; }
  std::size_t ValueBufferSize() const noexcept { return MostValuesPerChunk() + kParseSlack; }
  std::size_t ValueBuffersPerThread() const noexcept {
    const std::size_t room = kThreadMemory - std::min(kThreadMemory, TextBufferSize());
    return std::clamp<std::size_t>(room / (ValueBufferSize() * sizeof(Value)), 1,
                                   kMostChunksAhead);
  }

  // The most chunks ever read at once: as many as it takes, at their densest, to hold every
  // cell (see IsNeeded), and no more than there are.
  std::size_t ChunksNeededAtMost() const noexcept {
    return std::min(chunkCount_,
                    (sink_.Size() + MostValuesPerChunk() - 1) / MostValuesPerChunk());
  }

  // One slot per chunk; false when they cannot be allocated.
  bool AllocateSlots() noexcept {
    slots_.reset(new (std::nothrow) ChunkSlot[chunkCount_]);
    return slots_ != nullptr;
  }

  // Takes chunks in order until none is left or the read stops, and copies the values of
  // each to its cells once the chunks before it are counted; safe on any thread. A thread
  // waits only when every buffer it has holds such values, or at the very end.
  void Work(Buffers& buffers) noexcept {
    Stopwatch clock;
    for (;;) {
      const std::size_t counted = countedChunks_.load();
      CopyCounted(buffers, counted, clock);
      std::size_t chunk = 0;
      const Take take = buffers.HasFreeValues() ? TryTake(counted, chunk) : Take::kWait;
      if (take == Take::kDone) break;
      if (take == Take::kWait) {
        countedChunks_.wait(counted);
        clock.Lap(buffers.spent.waiting);
        continue;
      }
      // With every chunk before it counted, its first cell is known and, when the sink holds
      // the values as they are parsed, can be parsed into. The cells the parse reads and
      // writes back past its values belong to chunks not yet counted, which no thread
      // stores before this one is.
      const std::size_t firstCell = cellsStored_.load();
      Value* const inPlace = counted == chunk && sink_.Size() - firstCell >= ValueBufferSize()
                                 ? sink_.ValuesAt(firstCell)
                                 : nullptr;
      Value* const values = inPlace != nullptr ? inPlace : buffers.TakeValues();
      slots_[chunk].inPlace = inPlace != nullptr;
      Parse(chunk, buffers, values, clock);
      CountParsedChunks();
      if (inPlace == nullptr) buffers.waiting.push_back({chunk, values});
    }
    while (!buffers.waiting.empty()) {
      const std::size_t counted = countedChunks_.load();
      CopyCounted(buffers, counted, clock);
      if (buffers.waiting.empty()) break;
      countedChunks_.wait(counted);
      clock.Lap(buffers.spent.waiting);
    }
  }

  ParallelReadProgress Progress() const noexcept {
    return {cellsStored_.load(), resumeOffset_, cellsClamped_};
  }

 private:
  enum class Take : std::uint8_t { kChunk, kWait, kDone };

  // Takes the next chunk when it is needed, given the chunks counted a moment ago.
  Take TryTake(std::size_t counted, std::size_t& chunk) noexcept {
    std::size_t next = nextChunk_.load();
    for (;;) {
      if (stopped_.load() || next >= chunkCount_) return Take::kDone;
      if (!IsNeeded(next, counted)) return Take::kWait;
      if (nextChunk_.compare_exchange_weak(next, next + 1)) {
        chunk = next;
        return Take::kChunk;
      }
    }
  }

  // Whether the chunks from the counted ones to this one surely hold too few fields for the
  // cells still empty, so that this one holds text before the last cell's field ends: what
  // follows that field is thus never read, short of the rest of the chunk it ends in. The
  // cells stored are read after counted, so that they are never too few for it.
  bool IsNeeded(std::size_t chunk, std::size_t counted) const noexcept {
    const std::size_t stored = cellsStored_.load();
    const std::size_t pending = chunk - std::min(chunk, counted);
    return pending * MostValuesPerChunk() < sink_.Size() - stored;
  }

  std::uint64_t NominalStart(std::size_t chunk) const noexcept {
    return begin_ + static_cast<std::uint64_t>(chunk) * chunkSize_;
  }

  // Reads the chunk from the byte before its nominal start (a separator there, as at the
  // very first chunk, puts the cut on the nominal start) to past its nominal end, where the
  // next chunk's thread finds the same cut in the same bytes; parses it into values and
  // publishes the outcome in its slot.
  void Parse(std::size_t chunk, Buffers& buffers, Value* values, Stopwatch& clock) noexcept {
    ChunkSlot& slot = slots_[chunk];
    const bool last = chunk + 1 == chunkCount_;
    const std::uint64_t from = NominalStart(chunk) - 1;
    const std::uint64_t to =
        last ? fileSize_ : std::min(NominalStart(chunk + 1) + cutSearch_, fileSize_);
    const auto size = static_cast<std::size_t>(to - from);
    char* const text = buffers.Text();
    const bool read = ReadAt(file_, text, size, from) == size;
    clock.Lap(buffers.spent.reading);
    const std::optional<std::size_t> start =
        read ? AfterSeparator(text, 0, std::min(cutSearch_ + 1, size), layout_) : std::nullopt;
    std::optional<std::size_t> end = size;
    if (!last && read) end = AfterSeparator(text, chunkSize_, size, layout_);
    if (start && end) {
      slot.run = ParseCellValues<Codec>(text + *start, text + *end, last, values, classifier_,
                                        layout_);
      slot.endOffset = from + *end;
    }
    slot.parsed.store(true);
    clock.Lap(buffers.spent.parsing);
  }

  // Counts the parsed chunks that follow the counted ones, by whichever thread gets there
  // first; the others go on with their own work. A thread that finds the counting taken
  // leaves its chunk to the counting thread, which looks again once it lets go.
  void CountParsedChunks() noexcept {
    for (;;) {
      if (counting_.exchange(true)) return;
      std::size_t counted = countedChunks_.load();
      const std::size_t before = counted;
      while (counted < chunkCount_ && slots_[counted].parsed.load()) {
        counted = Count(counted) ? counted + 1 : chunkCount_;
      }
      if (counted != before) {
        countedChunks_.store(counted);
        countedChunks_.notify_all();
      }
      counting_.store(false);
      if (counted == chunkCount_ || !slots_[counted].parsed.load()) return;
    }
  }

  // Gives a parsed chunk its cells, or stops the read there. Returns whether the read goes on.
  bool Count(std::size_t chunk) noexcept {
    ChunkSlot& slot = slots_[chunk];
    const std::size_t first = cellsStored_.load();
    const std::size_t needed = sink_.Size() - first;
    bool goesOn = false;
    std::size_t count = 0;
    if (slot.run.values >= needed) {
      // Which of the values beyond the last cell were clamped is not known, so a chunk that
      // clamped any leaves its count to the sequential scanner.
      if (slot.run.values == needed || slot.run.clamped == 0) {
        count = needed;
        cellsClamped_ += slot.run.clamped;
      }
    } else if (slot.run.whole && chunk + 1 < chunkCount_) {
      count = slot.run.values;
      cellsClamped_ += slot.run.clamped;
      resumeOffset_ = slot.endOffset;
      goesOn = true;
    }
    // Otherwise the sequential scanner takes over at this chunk's start and finds out why.
    slot.firstCell = first;
    slot.cellsToCopy = count;
    cellsStored_.store(first + count);
    if (!goesOn) stopped_.store(true);
    // Here, so that reports come one at a time and in order.
    if (count > 0 && progress_) progress_(slot.endOffset);
    if (slot.inPlace) MarkStored(chunk);
    return goesOn;
  }

  // Stores the values of this thread's chunks that are counted in their cells.
  void CopyCounted(Buffers& buffers, std::size_t counted, Stopwatch& clock) noexcept {
    std::size_t done = 0;
    for (const typename Buffers::Waiting& waiting : buffers.waiting) {
      if (waiting.chunk >= counted) break;
      const ChunkSlot& slot = slots_[waiting.chunk];
      // The cells of other chunks lie elsewhere, so the store needs no lock.
      sink_.Store(slot.firstCell, waiting.values, slot.cellsToCopy);
      buffers.ReturnValues(waiting.values);
      MarkStored(waiting.chunk);
      ++done;
    }
    if (done == 0) return;
    buffers.waiting.erase(buffers.waiting.begin(),
                          buffers.waiting.begin() + static_cast<std::ptrdiff_t>(done));
    clock.Lap(buffers.spent.copying);
  }

  // Marks the chunk's cells stored for good and tells cellsFinal of the leading chunks that
  // all are, one thread at a time. Only with a listener: the lock costs a little per chunk.
  void MarkStored(std::size_t chunk) noexcept {
    if (!cellsFinal_) return;
    slots_[chunk].stored.store(true);
    const std::lock_guard lock(finalMutex_);
    const std::size_t before = finalChunks_;
    while (finalChunks_ < chunkCount_ && slots_[finalChunks_].stored.load()) ++finalChunks_;
    if (finalChunks_ == before) return;
    // The chunks after the one that stopped the read were never counted and hold no cells.
    const ChunkSlot& last = slots_[finalChunks_ - 1];
    const std::size_t cells = last.firstCell + last.cellsToCopy;
    if (cells <= cellsReported_) return;
    cellsReported_ = cells;
    cellsFinal_(cells);
  }

  std::FILE* const file_;
  const std::uint64_t begin_;
  const std::uint64_t fileSize_;
  Sink& sink_;
  const std::size_t chunkSize_;
  const TextLayout layout_;
  const ReadProgress& progress_;
  const FinalCells& cellsFinal_;
  const std::size_t cutSearch_;
  const std::size_t chunkCount_;
  const ByteClassifier classifier_;
  std::unique_ptr<ChunkSlot[]> slots_;

  std::atomic<std::size_t> nextChunk_{0};
  // The leading chunks whose cells are known; it jumps to chunkCount_ when the read stops.
  std::atomic<std::size_t> countedChunks_{0};
  std::atomic<bool> counting_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<std::size_t> cellsStored_{0};
  std::uint64_t resumeOffset_;  // written only while counting
  std::uint64_t cellsClamped_ = 0;  // likewise
  std::mutex finalMutex_;
  std::size_t finalChunks_ = 0;  // the leading chunks stored for good, under finalMutex_
  std::size_t cellsReported_ = 0;  // likewise
};

unsigned ThreadCount(unsigned wanted, std::size_t chunksAtOnce) noexcept {
  if (wanted == 0) wanted = UsableCpuCount();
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
            std::clamp<std::size_t>(settings.chunkSize, 1, kMaxChunkSize), settings.layout,
            settings.progress, settings.cellsFinal,
            settings.portableParser ? ByteClassifier::kPortable : FastestByteClassifier());
  const unsigned threads = ThreadCount(settings.threads, read.ChunksNeededAtMost());
  if (!read.AllocateSlots()) return {0, begin};

  std::optional<KeptBuffers<typename Read::Value>> kept;
  std::vector<std::thread> helpers;
  try {
    kept.emplace(threads);
    helpers.reserve(threads - 1);
    for (unsigned i = 0; i < threads; ++i) {
      if (!(*kept)[i].Prepare(read.TextBufferSize(), read.ValueBufferSize(),
                           read.ValueBuffersPerThread())) {
        return {0, begin};
      }
    }
  } catch (const std::bad_alloc&) {
    return {0, begin};
  }

  for (unsigned i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back([&read, &own = (*kept)[i]] { read.Work(own); });
    } catch (const std::system_error&) {
      // Fewer threads only make the read slower; the ones started carry on.
      break;
    }
  }
  read.Work((*kept)[0]);
  for (std::thread& helper : helpers) helper.join();
  if (settings.timings != nullptr) {
    ReadTimings& timings = *settings.timings;
    timings.threads = static_cast<unsigned>(helpers.size() + 1);
    for (unsigned i = 0; i < timings.threads; ++i) {
      const typename Read::Buffers& own = (*kept)[i];
      timings.reading += own.spent.reading;
      timings.parsing += own.spent.parsing;
      timings.waiting += own.spent.waiting;
      timings.copying += own.spent.copying;
    }
  }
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

}  // namespace voxloom::detail
