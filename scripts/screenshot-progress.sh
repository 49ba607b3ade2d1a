#!/bin/sh
# Runs voxloom on a virtual 96 dpi X display under openbox with a slowly fed FIFO as its FILE
# and saves a PNG of the progress dialog over the window, title bars and frames included.
# Usage: scripts/screenshot-progress.sh [path/to/voxloom] [output.png]
set -eu

voxloom=${1:-build/default/app/voxloom}
output=${2:-docs/voxloom-progress.png}

for tool in xvfb-run Xvfb xauth xdotool openbox /usr/bin/import /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done
[ -x "$voxloom" ] || { echo "screenshot: $voxloom is not built" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkfifo "$scratch/cloud.txt"

xvfb-run --auto-servernum --server-args="-screen 0 640x480x24 -dpi 96" \
  sh -s "$voxloom" "$output" "$scratch" <<'INNER'
set -eu
openbox >/dev/null 2>&1 & wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
sleep 1
"$1" "$3/cloud.txt" & app=$!
# The sizes and about a third of the values, then the writer holds the FIFO open, so the load
# is still running when the picture is taken.
{
  echo 100,100,100
  for step in 1 2 3 4 5 6 7 8 9 10; do
    yes 128 | head -n 75000
    sleep 0.1
  done
  sleep 60
} > "$3/cloud.txt" & feeder=$!
trap 'kill "$app" "$feeder" "$wm" 2>/dev/null || true' EXIT
timeout 20 xdotool search --sync --onlyvisible --name '^Voxloom$' >/dev/null
timeout 20 xdotool search --sync --onlyvisible --name '^voxloom$' >/dev/null
# Let the count reach the held part of the data and Qt paint both windows.
sleep 2
/usr/bin/import -window root "$3/screen.png"
# The desktop is one flat colour; trimming it leaves both windows with their frames.
/usr/bin/convert "$3/screen.png" -trim +repage "$2"
echo "screenshot: wrote $2"
INNER
