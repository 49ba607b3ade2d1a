// Load + save of a generated volume in the customary layout (one row of x values per line,
// values of 1 to 3 digits), against the straightforward iostream converter as a baseline,
// on one thread and with the default thread count (one per usable CPU: run the whole
// benchmark under taskset to pin it). Throughput is counted in bytes of input text; each
// conversion also reports its ratio to the baseline's throughput on the same volume, which
// runs first, and where its time went per iteration: load and save, the load's threads'
// reading, parsing, waiting for their turn and copying (each averaged over the threads),
// context switches and page faults. Small files are also timed as whole processes.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_volumes.h"
#include "core/df3/df3_writer.h"
#include "core/process/usable_cpus.h"
#include "core/text/voxel_text_reader.h"

namespace {

namespace fs = std::filesystem;
using voxloom::VoxelVolume;

// A generated volume's text and the df3 made from it, both removed when the run ends: the
// large ones take hundreds of megabytes.
struct Sample {
  Sample() = default;
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;
  ~Sample() {
    std::error_code ignored;
    fs::remove(text, ignored);
    fs::remove(df3, ignored);
    fs::remove(df3OnDisk, ignored);
  }

  fs::path text;
  fs::path df3;        // in memory where there is a tmpfs, see OutputFolder
  fs::path df3OnDisk;  // beside the text
  std::int64_t textBytes = 0;
  // Every run of the baseline on this volume so far, in bytes per second. Its runs on this
  // machine differ by half from one to the next, so the ratios are to their median.
  std::vector<double> baselineRuns;

  double BaselineBytesPerSecond() const {
    if (baselineRuns.empty()) return 0;
    std::vector<double> runs = baselineRuns;
    const auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end());
    return *middle;
  }
};

// Where the df3 files go: a save syncs its file to the disk, which on a virtual disk takes
// longer than the whole conversion and varies with the other work on the host. On tmpfs the
// sync costs nothing, so the times are the program's own; the disk case shows the rest.
fs::path OutputFolder() {
  std::error_code error;
  return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// Writes the text of an x * y * z volume of random values once per size, layout and run.
Sample& SampleOf(int x, int y, int z,
                 voxloom::bench::TextLayout layout = voxloom::bench::TextLayout::kCustomary) {
  static std::map<std::string, Sample> samples;
  const std::string key = std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z) +
                          (layout == voxloom::bench::TextLayout::kCustomary
                               ? ""
                               : "-layout" + std::to_string(static_cast<int>(layout)));
  auto [it, fresh] = samples.try_emplace(key);
  if (!fresh) return it->second;
  Sample& sample = it->second;
  // Named for this process too: another run of the benchmark removes its own when it ends.
  const std::string name = "voxloom-bench-" + std::to_string(getpid()) + "-" + key;
  sample.text = fs::temp_directory_path() / (name + ".txt");
  sample.df3 = OutputFolder() / (name + ".df3");
  sample.df3OnDisk = fs::temp_directory_path() / (name + ".df3");
  voxloom::bench::WriteRandomVoxelText(sample.text, x, y, z, 1, layout);
  sample.textBytes = static_cast<std::int64_t>(fs::file_size(sample.text));
  return sample;
}

// Reports input megabytes per second of wall time over the iterations; returns bytes per second.
double ReportThroughput(benchmark::State& state, const Sample& sample, double seconds) {
  const double bytesPerSecond =
      static_cast<double>(state.iterations() * sample.textBytes) / seconds;
  state.SetBytesProcessed(state.iterations() * sample.textBytes);
  state.counters["MB/s"] = bytesPerSecond / 1e6;
  return bytesPerSecond;
}

// The process's context switches and page faults so far, all threads included.
struct Usage {
  double voluntarySwitches = 0;
  double involuntarySwitches = 0;
  double minorFaults = 0;
  double majorFaults = 0;

  static Usage Now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_nvcsw), static_cast<double>(usage.ru_nivcsw),
            static_cast<double>(usage.ru_minflt), static_cast<double>(usage.ru_majflt)};
  }
};

double Milliseconds(std::chrono::nanoseconds time) {
  return static_cast<double>(time.count()) / 1e6;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// range(3): the reader's threads, 0 for the default (one per usable CPU); range(4): 1 to save
// the df3 file beside the text rather than in OutputFolder.
void LoadAndSave(benchmark::State& state) {
  Sample& sample = SampleOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  voxloom::ParallelReadSettings settings;
  settings.threads = static_cast<unsigned>(state.range(3));
  voxloom::ReadTimings timings;
  settings.timings = &timings;
  const bool onDisk = state.range(4) == 1;
  const fs::path& df3 = onDisk ? sample.df3OnDisk : sample.df3;
  double seconds = 0;
  double loadSeconds = 0;
  double saveSeconds = 0;
  const Usage before = Usage::Now();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    VoxelVolume volume;
    const bool loaded = voxloom::ReadVoxelText(sample.text, volume, settings).ok();
    const double load = SecondsSince(start);
    if (!loaded || !voxloom::WriteDf3(df3, volume).ok()) {
      state.SkipWithError("conversion failed");
      return;
    }
    seconds += SecondsSince(start);
    loadSeconds += load;
    saveSeconds += SecondsSince(start) - load;
  }
  const Usage after = Usage::Now();
  const double bytesPerSecond = ReportThroughput(state, sample, seconds);
  if (const double baseline = sample.BaselineBytesPerSecond(); baseline > 0) {
    state.counters["x_naive"] = bytesPerSecond / baseline;
  }
  const auto perIteration = [&](double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  const double threads = timings.threads > 0 ? timings.threads : 1;
  state.counters["threads"] = threads;
  state.counters["load_ms"] = perIteration(loadSeconds * 1e3);
  state.counters["save_ms"] = perIteration(saveSeconds * 1e3);
  state.counters["read_ms"] = perIteration(Milliseconds(timings.reading) / threads);
  state.counters["parse_ms"] = perIteration(Milliseconds(timings.parsing) / threads);
  state.counters["wait_ms"] = perIteration(Milliseconds(timings.waiting) / threads);
  state.counters["copy_ms"] = perIteration(Milliseconds(timings.copying) / threads);
  state.counters["vcsw"] = perIteration(after.voluntarySwitches - before.voluntarySwitches);
  state.counters["ivcsw"] = perIteration(after.involuntarySwitches - before.involuntarySwitches);
  state.counters["minflt"] = perIteration(after.minorFaults - before.minorFaults);
  state.counters["majflt"] = perIteration(after.majorFaults - before.majorFaults);
  state.SetLabel(std::string(settings.threads == 1 ? "one thread"
                                                   : "default threads, " +
                                                         std::to_string(voxloom::UsableCpuCount()) +
                                                         " usable CPUs") +
                 (onDisk ? ", df3 to disk" : ""));
}

// The converter anyone would write first.
void NaiveBaseline(benchmark::State& state) {
  Sample& sample = SampleOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!voxloom::bench::NaiveConvert(sample.text, sample.df3)) {
      state.SkipWithError("baseline conversion failed");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  sample.baselineRuns.push_back(ReportThroughput(state, sample, seconds));
}

// The load alone, on one thread, of a 128 x 128 x 128 volume (2M values) in each layout of
// range(0): no form of text may be read slower than the field scanner would read it.
void LoadLayout(benchmark::State& state) {
  const auto layout = static_cast<voxloom::bench::TextLayout>(state.range(0));
  constexpr int kSize = 128;
  const Sample& sample = SampleOf(kSize, kSize, kSize, layout);
  voxloom::ParallelReadSettings settings;
  settings.threads = 1;
  double seconds = 0;
  for (auto _ : state) {
    VoxelVolume volume;
    const auto start = std::chrono::steady_clock::now();
    if (!voxloom::ReadVoxelText(sample.text, volume, settings).ok()) {
      state.SkipWithError("load failed");
      return;
    }
    seconds += SecondsSince(start);
  }
  ReportThroughput(state, sample, seconds);
  const double values = static_cast<double>(state.iterations()) * kSize * kSize * kSize;
  state.counters["ns_per_value"] = seconds * 1e9 / values;
  state.SetLabel(voxloom::bench::LayoutName(layout));
}

// A whole process that loads the text and saves it: what a user waits for on a small file.
void RunConverter(benchmark::State& state, const fs::path& text, const fs::path& df3) {
  const std::string converter = VOXLOOM_CONVERT_ONCE;
  const std::string input = text.string();
  const std::string output = df3.string();
  char* const argv[] = {const_cast<char*>(converter.c_str()), const_cast<char*>(input.c_str()),
                        const_cast<char*>(output.c_str()), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, converter.c_str(), nullptr, nullptr, argv, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the converter failed");
      return;
    }
  }
  std::error_code ignored;
  fs::remove(df3, ignored);
}

void WholeProcess(benchmark::State& state) {
  const Sample& sample = SampleOf(static_cast<int>(state.range(0)),
                                  static_cast<int>(state.range(1)),
                                  static_cast<int>(state.range(2)));
  RunConverter(state, sample.text, sample.df3);
}

void WholeProcessOnTheExample(benchmark::State& state) {
  RunConverter(state, VOXLOOM_EXAMPLE_TEXT,
               OutputFolder() / ("voxloom-bench-" + std::to_string(getpid()) + "-example.df3"));
}

BENCHMARK(LoadLayout)
    ->DenseRange(0, static_cast<int>(voxloom::bench::TextLayout::kWide))
    ->MinTime(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(WholeProcessOnTheExample)->MinTime(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WholeProcess)
    ->Args({64, 64, 64})
    ->MinTime(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Each volume's baseline runs before its conversions, so that they can give their ratio; two
// seconds of each keep a busy machine's noise out of the means.
BENCHMARK(NaiveBaseline)
    ->Args({256, 256, 256})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LoadAndSave)
    ->Args({256, 256, 256, 1, 0})
    ->Args({256, 256, 256, 0, 0})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(NaiveBaseline)
    ->Args({512, 512, 256})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LoadAndSave)
    ->Args({512, 512, 256, 1, 0})
    ->Args({512, 512, 256, 0, 0})
    ->Args({512, 512, 256, 0, 1})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// About 1.9 GB of text for a 512 MiB grid, with no baseline: it would take a minute.
BENCHMARK(LoadAndSave)
    ->Args({1024, 1024, 512, 0, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
