#!/usr/bin/env bash
# voxloom-cli convert as a whole process against the floors of its work, the median of a few
# runs each, with the text in the page cache:
# - the 512 x 512 x 256 text to a folder on the disk beside the text and to /dev/shm, against
#   `cat` of the text and `dd conv=fdatasync` of the df3 (`max` of them: the save overlaps the
#   read) and, on tmpfs, `cat` + `dd` one after the other;
# - 200 files of 96 x 96 x 96 to the disk folder with -j (every CPU);
# - 128^3 and 256^3 with the default thread count and with -j 1, with their page faults.
# Usage: bench/save_bench.sh [BUILD_DIR] [CLI]   (default build/default and its voxloom-cli;
# CLI may be another build's, to compare, with the texts made by BUILD_DIR's tools)
set -euo pipefail
build=${1:-build/default}
cli=${2:-$build/cli/voxloom-cli}
make_text=$build/bench/voxloom_make_text
runs=${RUNS:-7}
# The disk folder lies beside the build, on the disk that holds the work.
work=$(mktemp -d "$(cd "$build" && pwd)/save-bench.XXXXXX")
shm=$(mktemp -d /dev/shm/save-bench.XXXXXX)
trap 'rm -rf "$work" "$shm"' EXIT

# The median wall time in seconds of `runs` runs of "$@".
median_of() {
  local times=() start
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s.%N)
    "$@"
    times+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
faults() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %R "$@" 2>&1 >/dev/null | tail -1
  else
    echo "n/a"
  fi
}

echo "Writing the texts in $work ..." >&2
"$make_text" 512 512 256 1 "$work/big.txt"
"$make_text" 128 128 128 1 "$work/t128.txt"
"$make_text" 256 256 256 1 "$work/t256.txt"
mkdir "$work/steps" "$work/out"
seq -w 0 199 | xargs -P "$(nproc)" -I{} "$make_text" 96 96 96 {} "$work/steps/step{}.txt"
cat "$work"/*.txt "$work"/steps/*.txt > /dev/null
"$cli" convert -q "$work/big.txt" -o "$shm/big.df3"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs, $runs runs each, medians"
cat_s=$(median_of sh -c "cat '$work/big.txt' > /dev/null")
dd_disk_s=$(median_of dd if="$shm/big.df3" of="$work/out/dd.df3" bs=4M conv=fdatasync status=none)
dd_shm_s=$(median_of dd if="$shm/big.df3" of="$shm/dd.df3" bs=4M status=none)
disk_s=$(median_of "$cli" convert -q "$work/big.txt" -o "$work/out/big.df3")
tmpfs_s=$(median_of "$cli" convert -q "$work/big.txt" -o "$shm/big.df3")
awk -v c="$cat_s" -v d="$dd_disk_s" -v s="$dd_shm_s" -v k="$disk_s" -v t="$tmpfs_s" 'BEGIN {
  m = c > d ? c : d
  printf "512x512x256 to disk   %.3f s  cat %.3f s, dd fdatasync %.3f s: %.2f x max(cat, dd)\n", k, c, d, k / m
  printf "512x512x256 to tmpfs  %.3f s  cat + dd %.3f s: %.2f x\n", t, c + s, t / (c + s)
}'
batch_s=$(median_of "$cli" convert -q "$work"/steps/*.txt -o "$work/out/")
echo "200 x 96^3 to disk    $batch_s s"
for size in 128 256; do
  default_s=$(median_of "$cli" convert -q "$work/t$size.txt" -o "$shm/t.df3")
  one_s=$(median_of "$cli" convert -q -j 1 "$work/t$size.txt" -o "$shm/t.df3")
  echo "${size}^3 to tmpfs       default $default_s s, $(faults "$cli" convert -q "$work/t$size.txt" -o "$shm/t.df3") faults;" \
    "-j 1 $one_s s, $(faults "$cli" convert -q -j 1 "$work/t$size.txt" -o "$shm/t.df3") faults"
done
