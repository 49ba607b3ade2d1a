#!/usr/bin/env bash
# A 512 x 512 x 256 raw file of u16 samples (128 MiB) to a 16-bit df3 through
# `voxloom-cli convert --raw`, as a whole process, against the floor of any such conversion:
# `cat` of the raw file plus `dd` of a df3 of the same length, both with the files in the page
# cache and the output in memory where there is a tmpfs. Each figure is the median of 7 runs,
# the two commands in turn; then the ratio, and the converter's peak memory where GNU time is
# installed.
# Usage: bench/raw_bench.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
build=${1:-build/default}
cli=$build/cli/voxloom-cli
work=$(mktemp -d)
out=$work
[[ -d /dev/shm ]] && out=$(mktemp -d /dev/shm/voxloom-raw-bench-XXXXXX)
trap 'rm -rf "$work" "$out"' EXIT

raw=$work/big.raw
echo "Writing $raw ..." >&2
head -c $((512 * 512 * 256 * 2)) /dev/urandom > "$raw"
convert() { "$cli" convert -q --raw 512,512,256:u16 "$raw" -o "$out/big.df3"; }
floor() {
  cat "$raw" > /dev/null
  dd if="$out/big.df3" of="$out/copy.df3" bs=1M status=none
}
convert
floor

now() { date +%s.%N; }
took() {
  local start
  start=$(now)
  "$@"
  awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
convert_times=()
floor_times=()
for ((run = 0; run < 7; run++)); do
  convert_times+=("$(took convert)")
  floor_times+=("$(took floor)")
done
convert_s=$(printf '%s\n' "${convert_times[@]}" | median)
floor_s=$(printf '%s\n' "${floor_times[@]}" | median)
echo "voxloom-cli convert --raw 512,512,256:u16 to 16-bit df3: ${convert_s} s (median of 7)"
echo "cat of the raw file + dd of the df3:                      ${floor_s} s (median of 7)"
awk -v a="$convert_s" -v b="$floor_s" 'BEGIN { printf "ratio: %.2f (target: within 2)\n", a / b }'
if [[ -x /usr/bin/time ]]; then
  /usr/bin/time -f "peak memory of the conversion: %M KiB (the grid alone is 131072 KiB)" \
    "$cli" convert -q --raw 512,512,256:u16 "$raw" -o "$out/big.df3"
fi
