#!/usr/bin/env bash
# Replays the seeds and the kept corpus of each fuzz target under clang's source coverage and
# prints what the replays reach of the core, file by file and in all.
# Usage: scripts/fuzz-coverage.sh BUILD_DIR (a build of the coverage preset)
set -euo pipefail
build=$1
bin=/usr/lib/llvm-14/bin
root=$(cd "$(dirname "$0")/.." && pwd)
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT

LLVM_PROFILE_FILE="$profiles/text-%p.profraw" "$build/fuzz/voxloom_fuzz_replay" "$root/fuzz/corpus"
LLVM_PROFILE_FILE="$profiles/df3-%p.profraw" "$build/fuzz/voxloom_df3_fuzz_replay" \
  "$root/fuzz/df3_corpus"
"$bin/llvm-profdata" merge -sparse "$profiles"/*.profraw -o "$build/fuzz-coverage.profdata"
"$bin/llvm-cov" report "$build/fuzz/voxloom_fuzz_replay" \
  -object "$build/fuzz/voxloom_df3_fuzz_replay" \
  -instr-profile "$build/fuzz-coverage.profdata" "$root/core"
"$bin/llvm-cov" show "$build/fuzz/voxloom_fuzz_replay" \
  -object "$build/fuzz/voxloom_df3_fuzz_replay" \
  -instr-profile "$build/fuzz-coverage.profdata" -format=html \
  -output-dir "$build/fuzz-coverage" "$root/core"
echo "Line by line: $build/fuzz-coverage/index.html"
