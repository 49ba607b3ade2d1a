// Writes the benchmarks' random voxel texts for scripts: voxloom_make_text X Y Z SEED FILE.

#include <charconv>
#include <cstdio>
#include <cstring>

#include "bench/bench_volumes.h"

namespace {

// The number must fill the whole text: for 12x the scan stops at the x, short of the end, and the
// answer is false.
bool Parse(const char* text, unsigned& value) {
  const char* end = text + std::strlen(text);
  return std::from_chars(text, end, value).ptr == end;
}

}  // namespace

int main(int argc, char* argv[]) {
  unsigned numbers[4] = {};
  bool good = argc == 6;
  // With a wrong argument count the loop never runs, so argv is not read past its end; the first
  // bad number ends it too.
  for (int i = 0; good && i < 4; ++i) good = Parse(argv[i + 1], numbers[i]);
  if (!good || numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0 || numbers[0] > 65535 ||
      numbers[1] > 65535 || numbers[2] > 65535) {
    std::fputs("usage: voxloom_make_text X Y Z SEED FILE (sizes 1 to 65535)\n", stderr);
    return 2;
  }
  voxloom::bench::WriteRandomVoxelText(argv[5], static_cast<int>(numbers[0]),
                                       static_cast<int>(numbers[1]),
                                       static_cast<int>(numbers[2]), numbers[3]);
  return 0;
}
