#!/usr/bin/env bash
# voxloom-cli as a whole process, in one run:
# - a batch of 200 files of 96 x 96 x 96 (one animation) through `voxloom-cli convert`, against
#   a shell loop over the benchmarks' naive converter: seconds, files per second, the ratio;
# - the single 512 x 512 x 256 file through `voxloom-cli convert`, against a bare process that
#   only loads and saves (voxloom_convert_once) and against the same conversion in-process in
#   the reader benchmark, with the cost of starting voxloom-cli beside them;
# - `voxloom-cli scene` of a 268 MB df3 of 512 x 512 x 1024 cells, which it reads once in bands
#   of rows: its time and, where GNU time is installed, its peak memory.
# Each time is the best of a few runs, with the text in the page cache.
# Usage: bench/cli_bench.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
build=${1:-build/default}
cli=$build/cli/voxloom-cli
naive=$build/bench/voxloom_naive_convert
make_text=$build/bench/voxloom_make_text
reader_bench=$build/bench/voxloom_bench
convert_once=$build/bench/voxloom_convert_once
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Runs "$@" `runs` times and prints the fastest wall time in seconds.
best_of() {
  local runs=$1 best="" start took
  shift
  for ((run = 0; run < runs; run++)); do
    start=$(now)
    "$@"
    took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }')
    best=$(awk -v a="$took" -v b="${best:-$took}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}
naive_loop() {
  local text
  for text in "$work"/steps/*.txt; do
    "$naive" "$text" "$work/naive/$(basename "${text%.txt}").df3"
  done
}
startup() {
  local i
  for ((i = 0; i < 100; i++)); do "$cli" --version > /dev/null; done
}

mkdir "$work/steps" "$work/naive" "$work/cli"
echo "Writing 200 texts of 96 x 96 x 96 and one of 512 x 512 x 256 in $work ..." >&2
seq -w 0 199 | xargs -P "$(nproc)" -I{} "$make_text" 96 96 96 {} "$work/steps/step{}.txt"
"$make_text" 512 512 256 1 "$work/big.txt"
cat "$work"/steps/*.txt "$work/big.txt" > /dev/null
batch_mb=$(du -cm "$work"/steps/*.txt | tail -1 | cut -f1)
cpus=$(nproc)

naive_s=$(best_of 3 naive_loop)
cli1_s=$(best_of 3 "$cli" convert -q -j 1 "$work"/steps/*.txt -o "$work/cli/")
cli_s=$(best_of 3 "$cli" convert -q "$work"/steps/*.txt -o "$work/cli/")
for df3 in "$work"/naive/*.df3; do cmp -s "$df3" "$work/cli/$(basename "$df3")"; done

start_s=$(best_of 1 startup)
# The df3 goes where the reader benchmark puts its own: in memory where there is a tmpfs.
big_df3=$work/big.df3
[[ -d /dev/shm ]] && big_df3=$(mktemp /dev/shm/voxloom-cli-bench-XXXXXX.df3)
trap 'rm -rf "$work" "$big_df3"' EXIT
big1_s=$(best_of 5 "$cli" convert -q -j 1 "$work/big.txt" -o "$big_df3")
big_s=$(best_of 5 "$cli" convert -q "$work/big.txt" -o "$big_df3")
# A bare process that only loads and saves, with the default threads.
once_s=$(best_of 5 "$convert_once" "$work/big.txt" "$big_df3")
# The reader benchmark's own run of the same file (same generator, same seed), in milliseconds:
# one thread, then the default threads.
in_process=$("$reader_bench" --benchmark_filter='^LoadAndSave/512/512/256/[01]/0/' \
  --benchmark_format=csv 2> /dev/null | awk -F, '/^"LoadAndSave/ { print $3 }')
in1_ms=$(echo "$in_process" | sed -n 1p)
in_ms=$(echo "$in_process" | sed -n 2p)

# The scene's df3: random cells, so that no run of empty cells is passed over.
scene_df3=$work/scene.df3
{ printf '\002\000\002\000\004\000'; head -c 268435456 /dev/urandom; } > "$scene_df3"
scene_s=$(best_of 3 "$cli" scene "$scene_df3" -o "$work/scene.pov" 2> /dev/null)
scene_kib=""
if [[ -x /usr/bin/time ]]; then
  scene_kib=$(/usr/bin/time -f %M "$cli" scene "$scene_df3" -o "$work/scene.pov" 2>&1 >/dev/null |
    tail -1)
fi

awk -v n=200 -v mb="$batch_mb" -v naive="$naive_s" -v one="$cli1_s" -v all="$cli_s" \
    -v cpus="$cpus" 'BEGIN {
  printf "\nBatch: 200 files of 96 x 96 x 96 (%d MB of text)\n", mb
  printf "| converter | time | files/s | ratio |\n|---|---|---|---|\n"
  printf "| shell loop over the naive converter | %.2f s | %.0f | 1 x |\n", naive, n / naive
  printf "| voxloom-cli convert -j 1 | %.2f s | %.0f | %.1f x |\n", one, n / one, naive / one
  printf "| voxloom-cli convert (%d CPUs) | %.2f s | %.0f | %.1f x |\n", cpus, all, n / all,
         naive / all
}'
awk -v start="$start_s" -v one="$big1_s" -v all="$big_s" -v once="$once_s" -v in1="$in1_ms" \
    -v inall="$in_ms" -v cpus="$cpus" 'BEGIN {
  printf "\nOne file of 512 x 512 x 256, load + save\n"
  printf "| threads | voxloom-cli | bare process | in-process |\n|---|---|---|---|\n"
  printf "| 1 | %.0f ms | | %.0f ms |\n", one * 1000, in1
  printf "| %d | %.0f ms | %.0f ms | %.0f ms |\n", cpus, all * 1000, once * 1000, inall
  printf "\nStarting voxloom-cli (--version): %.1f ms\n", start * 10
}'
awk -v s="$scene_s" -v kib="$scene_kib" 'BEGIN {
  printf "\nScene of a 268 MB df3 (512 x 512 x 1024): %.0f ms", s * 1000
  if (kib != "") printf ", peak memory %.1f MiB", kib / 1024
  printf "\n"
}'
