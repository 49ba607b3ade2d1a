#include "core/df3/df3_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/process/thread_signals.h"
#include "core/volume/detail/cell_bytes.h"

namespace voxloom {
namespace {

constexpr std::int32_t kMaxDf3Size = 65535;

// The whole df3 file of sizes x, y, z: its length, and the call that writes the header and then
// the cells through writeCells, which puts exactly cellBytes bytes. Nothing, with why in
// refusal, when a size lies outside 0..65535. Every volume's cells reach SaveFile this way.
std::optional<FileContents> HeaderAndCells(std::int32_t x, std::int32_t y, std::int32_t z,
                                           std::uint64_t cellBytes, ContentWriter writeCells,
                                           std::string& refusal) {
  const std::optional<Df3Header> header = MakeDf3Header(x, y, z);
  if (!header) {
    refusal = Df3SizeProblem(x, y, z);
    return std::nullopt;
  }
  FileContents contents;
  contents.size = header->size() + cellBytes;
  contents.write = [header = *header, writeCells = std::move(writeCells)](std::FILE* file) {
    return std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
           writeCells(file);
  };
  return contents;
}

// True when every cell the sizes declare lies inside the grid. A zero size declares no cells.
bool GridHoldsDeclaredCells(const VoxelVolume& volume) {
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  return volume.XDim() <= volume.ExtentX() && volume.YDim() <= volume.ExtentY() &&
         volume.ZDim() <= volume.ExtentZ();
}

// Writes the declared cells of volume, one byte each in CellIndex order.
bool WriteCells(std::FILE* file, const VoxelVolume& volume) {
  // A zero size declares no cells: nothing follows the header, however large the other sizes
  // are, and no row of theirs is walked.
  if (volume.XDim() == 0 || volume.YDim() == 0 || volume.ZDim() == 0) return true;
  const std::span<const std::uint8_t> cells = volume.VoxelData();
  if (volume.GridMatchesDims()) {
    return std::fwrite(cells.data(), 1, cells.size(), file) == cells.size();
  }
  // A grid larger than the sizes: the declared cells are the leading part of each row.
  const auto rowLength = static_cast<std::size_t>(volume.XDim());
  for (std::int32_t z = 0; z < volume.ZDim(); ++z) {
    for (std::int32_t y = 0; y < volume.YDim(); ++y) {
      const std::uint8_t* row = cells.data() + volume.CellIndex(0, y, z);
      if (std::fwrite(row, 1, rowLength, file) != rowLength) return false;
    }
  }
  return true;
}

// The 8-bit file: one byte per declared cell after the header; nothing, with why in refused,
// when the volume cannot be written at all.
std::optional<FileContents> Df3Contents(const VoxelVolume& volume, SaveResult& refused) {
  // Used only once the sizes are known to be non-negative.
  const auto cells = [](std::int32_t size) { return static_cast<std::uint64_t>(size); };
  std::string refusal;
  std::optional<FileContents> contents = HeaderAndCells(
      volume.XDim(), volume.YDim(), volume.ZDim(),
      cells(volume.XDim()) * cells(volume.YDim()) * cells(volume.ZDim()),
      [&volume](std::FILE* file) { return WriteCells(file, volume); }, refusal);
  if (!contents) {
    refused = {SaveFailure::kSizeOutOfRange, std::move(refusal), {}};
  } else if (!GridHoldsDeclaredCells(volume)) {
    refused = {SaveFailure::kGridMismatch, "the sizes do not match the cells held", {}};
    contents.reset();
  }
  return contents;
}

// Writes bytes zero bytes.
bool WriteZeros(std::FILE* file, std::uint64_t bytes) {
  static constexpr std::uint8_t kZeros[std::size_t{1} << 16] = {};
  while (bytes > 0) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof kZeros));
    if (std::fwrite(kZeros, 1, count, file) != count) return false;
    bytes -= count;
  }
  return true;
}

// The sizes of volume laid out by shape, or nothing when they cannot be a df3 file's or the
// cells of the border would be more than a volume may hold.
std::optional<std::array<std::int32_t, 3>> ShapedSizes(const Volume& volume,
                                                       const Df3Shape& shape) {
  std::array<std::int32_t, 3> sizes{};
  for (int i = 0; i < 3; ++i) {
    const std::int64_t size = std::int64_t{volume.Sizes()[i]} + 2 * std::int64_t{shape.pad};
    if (shape.pad < 0 || size > kMaxDf3Size) return std::nullopt;
    sizes[i] = static_cast<std::int32_t>(size);
  }
  const std::optional<std::size_t> cells = CountCells(sizes[0], sizes[1], sizes[2]);
  if (!cells || *cells > kMaxCells) return std::nullopt;
  return sizes;
}

// Writes the z layers [zFrom, zTo) of volume as shape lays them out, each inside its border.
bool WriteLayers(std::FILE* file, const Volume& volume, const Df3Shape& shape, std::int32_t zFrom,
                 std::int32_t zTo) {
  const std::uint64_t cellBytes = BytesPerCell(volume.Depth());
  const auto pad = static_cast<std::uint64_t>(shape.pad);
  const auto x = static_cast<std::uint64_t>(volume.XSize());
  const std::uint64_t borderRows = pad * (x + 2 * pad) * cellBytes;
  return volume.Visit([&](auto cells) {
    for (std::int32_t z = zFrom; z < zTo; ++z) {
      if (!WriteZeros(file, borderRows)) return false;
      for (std::int32_t row = 0; row < volume.YSize(); ++row) {
        const std::int32_t y = shape.flipY ? volume.YSize() - 1 - row : row;
        if (!WriteZeros(file, pad * cellBytes) ||
            !detail::WriteCellsInOrder(file, cells.subspan(volume.CellIndex(0, y, z), x),
                                       std::endian::big) ||
            !WriteZeros(file, pad * cellBytes)) {
          return false;
        }
      }
      if (!WriteZeros(file, borderRows)) return false;
    }
    return true;
  });
}

bool WriteCells(std::FILE* file, const Volume& volume) {
  return volume.Visit(
      [file](auto cells) { return detail::WriteCellsInOrder(file, cells, std::endian::big); });
}

}  // namespace

std::optional<FileContents> Df3Contents(const Volume& volume, SaveResult& refused) {
  std::string refusal;
  std::optional<FileContents> contents = HeaderAndCells(
      volume.XSize(), volume.YSize(), volume.ZSize(),
      static_cast<std::uint64_t>(volume.CellCount()) * BytesPerCell(volume.Depth()),
      [&volume](std::FILE* file) { return WriteCells(file, volume); }, refusal);
  if (!contents) refused = {SaveFailure::kSizeOutOfRange, std::move(refusal), {}};
  return contents;
}

std::optional<Df3Header> MakeDf3Header(std::int32_t x, std::int32_t y, std::int32_t z) noexcept {
  Df3Header header{};
  const std::int32_t sizes[] = {x, y, z};
  for (std::size_t i = 0; i < 3; ++i) {
    if (sizes[i] < 0 || sizes[i] > kMaxDf3Size) return std::nullopt;
    header[2 * i] = static_cast<std::uint8_t>(sizes[i] / 256);
    header[2 * i + 1] = static_cast<std::uint8_t>(sizes[i] - 256 * (sizes[i] / 256));
  }
  return header;
}

std::string Df3SizeProblem(std::int32_t x, std::int32_t y, std::int32_t z) {
  if (MakeDf3Header(x, y, z)) return {};
  return "a size of " + std::to_string(x) + " x " + std::to_string(y) + " x " + std::to_string(z) +
         " lies outside 0..65535";
}

namespace {

// Saves the df3 file of either kind of volume to a path or a stream, or says why not.
template <class Target, class AnyVolume, class... Existing>
SaveResult SaveDf3(const Target& target, const AnyVolume& volume, Existing... existing) {
  SaveResult refused;
  const std::optional<FileContents> contents = Df3Contents(volume, refused);
  return contents ? SaveFile(target, *contents, existing...) : refused;
}

}  // namespace

SaveResult WriteDf3(const std::filesystem::path& path, const VoxelVolume& volume,
                    ExistingFile existing) {
  return SaveDf3(path, volume, existing);
}

SaveResult WriteDf3(std::FILE* stream, const VoxelVolume& volume) {
  return SaveDf3(stream, volume);
}

SaveResult WriteDf3(const std::filesystem::path& path, const Volume& volume,
                    ExistingFile existing) {
  return SaveDf3(path, volume, existing);
}

SaveResult WriteDf3(std::FILE* stream, const Volume& volume) { return SaveDf3(stream, volume); }

namespace {

// How far the load behind a streamed save has got, told by the loading thread and waited on
// by the saving one.
class LoadWatch {
 public:
  struct State {
    std::size_t cellsFinal = 0;
    bool sized = false;
    bool ended = false;
    bool ok = false;
  };

  void Final(std::size_t cells) {
    {
      const std::lock_guard lock(mutex_);
      state_.cellsFinal = cells;
      state_.sized = true;
    }
    changed_.notify_all();
  }
  void End(bool ok) {
    {
      const std::lock_guard lock(mutex_);
      state_.ended = true;
      state_.ok = ok;
    }
    changed_.notify_all();
  }
  // Waits until the grid is sized or the load has ended.
  State WaitForSizes() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_.sized || state_.ended; });
    return state_;
  }
  // Waits until at least cells are final or the load has ended.
  State WaitFor(std::size_t cells) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return state_.cellsFinal >= cells || state_.ended; });
    return state_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
};

// A thread that runs the loads behind saves, one at a time, kept for the next one: a batch
// converts many files, and a thread made anew for each would make the allocator set up its
// memory anew too, in page faults. It belongs to the process, never to the saving thread: the
// objects of a thread are destroyed as it ends, where Windows holds its loader lock (waiting
// there for another thread to end never returns) and may have freed them already.
class LoadThread {
 public:
  LoadThread() = default;
  LoadThread(const LoadThread&) = delete;
  LoadThread& operator=(const LoadThread&) = delete;

  // Runs task on the thread, started on first use; throws system_error when it cannot be.
  void Start(std::function<void()> task) {
    // The thread leaves termination signals to the threads that save, whose saves hold them
    // back where they must not be cut short.
    if (!thread_) StartWithTerminationHeld([this] { thread_.emplace([this] { Serve(); }); });
    {
      const std::lock_guard lock(mutex_);
      task_ = std::move(task);
    }
    changed_.notify_all();
  }
  // Waits until the task started last is done.
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !task_; });
  }

 private:
  [[noreturn]] void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return static_cast<bool>(task_); });
      lock.unlock();
      task_();
      lock.lock();
      task_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  std::optional<std::thread> thread_;

 public:
  LoadThread* nextIdle = nullptr;  // the idle thread after this one, kept by LoadLease
};

// The load thread of one save, taken from those the process keeps idle (or made) and given back
// once its load is done. The idle threads are never ended: the program ends with them waiting,
// as no save needs them then.
class LoadLease {
 public:
  LoadLease() : thread_(Take()) {}
  LoadLease(const LoadLease&) = delete;
  LoadLease& operator=(const LoadLease&) = delete;
  ~LoadLease() { Wait(); }

  LoadThread& Thread() noexcept { return *thread_; }
  // Waits for the load started on the thread, then gives the thread back.
  void Wait() {
    if (thread_ == nullptr) return;
    thread_->Wait();
    const std::lock_guard lock(idleMutex_);
    thread_->nextIdle = idle_;
    idle_ = std::exchange(thread_, nullptr);
  }

 private:
  static LoadThread* Take() {
    {
      const std::lock_guard lock(idleMutex_);
      if (idle_ != nullptr) return std::exchange(idle_, idle_->nextIdle);
    }
    return new LoadThread;
  }

  static inline std::mutex idleMutex_;
  static inline LoadThread* idle_ = nullptr;
  LoadThread* thread_;
};

// Bytes written at a time behind the load at the least, so that each write is worth its call.
constexpr std::size_t kStreamStep = std::size_t{1} << 20;

// The writer of the file behind the load: the header and the leading border, then the
// stretches whose cells are final as they become so, then the rest and the trailing border.
bool WriteBehind(std::FILE* file, const Volume& volume, const Df3Shape& shape,
                 const Df3Header& header, LoadWatch& watch, const std::function<bool()>& keepGoing) {
  const std::uint64_t cellBytes = BytesPerCell(volume.Depth());
  const auto pad = static_cast<std::uint64_t>(shape.pad);
  const std::uint64_t borderLayers = pad * (static_cast<std::uint64_t>(volume.XSize()) + 2 * pad) *
                                     (static_cast<std::uint64_t>(volume.YSize()) + 2 * pad) *
                                     cellBytes;
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
      !WriteZeros(file, borderLayers)) {
    return false;
  }
  const std::size_t cells = volume.CellCount();
  const auto layer = static_cast<std::size_t>(volume.XSize()) * static_cast<std::size_t>(volume.YSize());
  // Unshaped, any leading cells can go; shaped, whole layers.
  const bool asTheyLie = shape.pad == 0 && !shape.flipY;
  const std::size_t unit = asTheyLie ? 1 : layer;
  const std::size_t step = std::max<std::size_t>(1, kStreamStep / (unit * cellBytes)) * unit;
  std::size_t written = 0;
  for (;;) {
    // With every cell written, only the load's end is waited for.
    const LoadWatch::State state =
        watch.WaitFor(written == cells ? SIZE_MAX : std::min(cells, written + step));
    // Once the load is done, what was begun is finished.
    if (state.ended ? !state.ok : keepGoing && !keepGoing()) {
      errno = ECANCELED;
      return false;
    }
    const std::size_t upTo = state.ended ? cells : state.cellsFinal / unit * unit;
    const bool wrote =
        asTheyLie
            ? volume.Visit([&](auto all) {
                return detail::WriteCellsInOrder(file, all.subspan(written, upTo - written),
                                                 std::endian::big);
              })
            : WriteLayers(file, volume, shape, static_cast<std::int32_t>(written / layer),
                          static_cast<std::int32_t>(upTo / layer));
    if (!wrote) return false;
    written = upTo;
    if (state.ended) break;
  }
  return WriteZeros(file, borderLayers);
}

}  // namespace

std::optional<SaveResult> WriteDf3BehindLoad(const std::filesystem::path& path, Volume& volume,
                                             const Df3Shape& shape, ExistingFile existing,
                                             const Df3Load& load,
                                             const std::function<bool()>& keepGoing,
                                             const std::function<void()>& saving) {
  try {
    LoadWatch watch;
    const FinalCells cellsFinal = [&watch](std::size_t cells) { watch.Final(cells); };
    LoadLease loader;
    try {
      loader.Thread().Start([&] {
        bool ok = false;
        try {
          ok = load(cellsFinal);
        } catch (const std::exception&) {
          // Only the load's texts allocate; without them the load has failed.
        }
        watch.End(ok);
      });
    } catch (const std::system_error&) {
      // No thread to be had: the load comes first, and the caller saves what it left.
      load({});
      return std::nullopt;
    }
    if (!watch.WaitForSizes().sized) return std::nullopt;
    const std::optional<std::array<std::int32_t, 3>> sizes = ShapedSizes(volume, shape);
    if (!sizes) {
      loader.Wait();
      return std::nullopt;
    }
    const Df3Header header = *MakeDf3Header((*sizes)[0], (*sizes)[1], (*sizes)[2]);
    FileContents contents;
    contents.size = header.size() + static_cast<std::uint64_t>(*CountCells(
                                        (*sizes)[0], (*sizes)[1], (*sizes)[2])) *
                                        BytesPerCell(volume.Depth());
    contents.write = [&](std::FILE* file) {
      return WriteBehind(file, volume, shape, header, watch, keepGoing);
    };
    contents.complete = [&] {
      if (watch.WaitFor(SIZE_MAX).ok) return true;
      errno = ECANCELED;
      return false;
    };
    if (saving) saving();
    SaveResult saved = SaveFile(path, contents, existing);
    loader.Wait();
    if (!watch.WaitFor(SIZE_MAX).ok) return std::nullopt;
    // Given up on, not failed: the caller ends as its keepGoing said.
    if (!saved.ok() && keepGoing && !keepGoing()) return std::nullopt;
    return saved;
  } catch (const std::exception&) {
    return SaveResult{SaveFailure::kNotWritable, "cannot write " + path.string(), {}};
  }
}

}  // namespace voxloom
