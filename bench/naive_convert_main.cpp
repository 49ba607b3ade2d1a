// The benchmarks' naive converter as a program of its own, so that a shell loop over it can be
// timed against voxloom-cli on a batch of files.

#include <cstdio>

#include "bench/bench_volumes.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: voxloom_naive_convert TEXT DF3\n", stderr);
    return 2;
  }
  return voxloom::bench::NaiveConvert(argv[1], argv[2]) ? 0 : 1;
}
