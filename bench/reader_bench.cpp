// Load + save of a generated volume in the customary layout (one row of x values per line,
// values of 1 to 3 digits), against the straightforward iostream converter as a baseline,
// on one core and on all of them. Throughput is counted in bytes of input text; each
// conversion also reports its ratio to the baseline's throughput on the same volume, which
// runs first.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "bench/bench_volumes.h"
#include "core/df3_writer.h"
#include "core/voxel_text_reader.h"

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
  }

  fs::path text;
  fs::path df3;
  std::int64_t textBytes = 0;
  double baselineBytesPerSecond = 0;  // set once the baseline has run on this volume
};

// Writes the text of an x * y * z volume of random values once per size and run.
Sample& SampleOf(int x, int y, int z) {
  static std::map<std::string, Sample> samples;
  const std::string key = std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z);
  auto [it, fresh] = samples.try_emplace(key);
  if (!fresh) return it->second;
  Sample& sample = it->second;
  sample.text = fs::temp_directory_path() / ("voxloom-bench-" + key + ".txt");
  sample.df3 = fs::temp_directory_path() / ("voxloom-bench-" + key + ".df3");
  voxloom::bench::WriteRandomVoxelText(sample.text, x, y, z, 1);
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

// range(3): the reader's threads, 0 for one per hardware thread.
void LoadAndSave(benchmark::State& state) {
  Sample& sample = SampleOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  voxloom::ParallelReadSettings settings;
  settings.threads = static_cast<unsigned>(state.range(3));
  state.SetLabel(settings.threads == 1 ? "one core" : "all cores");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    VoxelVolume volume;
    if (!voxloom::ReadVoxelText(sample.text, volume, settings).ok ||
        !voxloom::WriteDf3(sample.df3, volume).ok) {
      state.SkipWithError("conversion failed");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double bytesPerSecond = ReportThroughput(state, sample, seconds);
  if (sample.baselineBytesPerSecond > 0) {
    state.counters["x_naive"] = bytesPerSecond / sample.baselineBytesPerSecond;
  }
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
  sample.baselineBytesPerSecond = ReportThroughput(state, sample, seconds);
}

// Each volume's baseline runs before its conversions, so that they can give their ratio; two
// seconds of each keep a busy machine's noise out of the means.
BENCHMARK(NaiveBaseline)
    ->Args({256, 256, 256})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LoadAndSave)
    ->Args({256, 256, 256, 1})
    ->Args({256, 256, 256, 0})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(NaiveBaseline)
    ->Args({512, 512, 256})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LoadAndSave)
    ->Args({512, 512, 256, 1})
    ->Args({512, 512, 256, 0})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
