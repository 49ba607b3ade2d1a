#!/bin/sh
# Lists the tests a ctest run skipped, each with the reason it gave, from the run's JUnit
# report. With VOXLOOM_REQUIRE_EVERY_TEST=1 (as CI sets it), a skip fails the run.
set -eu
report=$1
awk '
  /<testcase / {
    match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
    sub(/  # GetParam\(\).*/, "", name)  # a parameterised case names its parameter again
    skipped = ($0 ~ /status="notrun"/); reason = ""
  }
  skipped && reason == "" && after { reason = $0 }
  { after = skipped && / Skipped$/ }
  /<\/testcase>/ && skipped {
    if (reason == "") reason = "no reason given"
    printf "skipped: %s: %s\n", name, reason; count++; skipped = 0
  }
  END { exit count > 0 ? 3 : 0 }
' "$report" && exit 0
if [ "${VOXLOOM_REQUIRE_EVERY_TEST:-0}" = 1 ]; then
  echo "make test: every test must run here (VOXLOOM_REQUIRE_EVERY_TEST=1)."
  exit 1
fi
