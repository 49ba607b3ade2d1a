#!/usr/bin/env bash
# Replays the seeds and the kept corpus of each fuzz target under clang's source coverage and
# prints what the replays reach of the core and of voxloom-cli, file by file and in all.
# Usage: scripts/fuzz-coverage.sh BUILD_DIR (a build of the coverage preset)
set -euo pipefail
build=$1
bin=/usr/lib/llvm-14/bin
root=$(cd "$(dirname "$0")/.." && pwd)
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT

objects=()
for target in fuzz:corpus df3_fuzz:df3_corpus cli_fuzz:cli_corpus npy_fuzz:npy_corpus \
  image_fuzz:image_corpus; do
  replay=$build/fuzz/voxloom_${target%%:*}_replay
  LLVM_PROFILE_FILE="$profiles/${target%%:*}-%p.profraw" "$replay" "$root/fuzz/${target##*:}" \
    2>/dev/null
  objects+=(-object "$replay")
done
"$bin/llvm-profdata" merge -sparse "$profiles"/*.profraw -o "$build/fuzz-coverage.profdata"
for part in core cli; do
  "$bin/llvm-cov" report "${objects[@]:1}" -instr-profile "$build/fuzz-coverage.profdata" \
    "$root/$part"
done
"$bin/llvm-cov" show "${objects[@]:1}" -instr-profile "$build/fuzz-coverage.profdata" \
  -format=html -output-dir "$build/fuzz-coverage" "$root/core" "$root/cli"
echo "Line by line: $build/fuzz-coverage/index.html"
