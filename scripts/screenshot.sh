#!/bin/sh
# Runs voxloom on a virtual 96 dpi X display under openbox and saves a PNG of its window,
# title bar and frame included.
# Usage: scripts/screenshot.sh [path/to/voxloom] [output.png]
set -eu

voxloom=${1:-build/default/app/voxloom}
output=${2:-docs/voxloom-window.png}

for tool in xvfb-run Xvfb xauth xdotool openbox /usr/bin/import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done
[ -x "$voxloom" ] || { echo "screenshot: $voxloom is not built" >&2; exit 1; }
mkdir -p "$(dirname "$output")"

xvfb-run --auto-servernum --server-args="-screen 0 640x480x24 -dpi 96" \
  sh -s "$voxloom" "$output" <<'INNER'
set -eu
openbox >/dev/null 2>&1 & wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# A window mapped before openbox runs is not framed.
sleep 1
"$1" & app=$!
trap 'kill "$app" "$wm" 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voxloom$' | head -n 1)
# Let openbox frame the window and Qt paint it before the picture is taken.
sleep 1
/usr/bin/import -window "$window" -frame "$2"
echo "screenshot: wrote $2"
INNER
