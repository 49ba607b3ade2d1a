#!/bin/sh
# Generates a voxel text volume, a ball and a tilted ring of different densities placed off
# centre so that the three projections differ, and draws its preview with voxloom-cli; then
# pads it, writes its scene and renders that with POV-Ray, as the README shows them.
# Usage: scripts/preview-picture.sh [path/to/voxloom-cli] [preview.png] [render.png]
set -eu

cli=$(realpath "${1:-build/default/cli/voxloom-cli}")
output=$(realpath -m "${2:-docs/voxloom-preview.png}")
render=$(realpath -m "${3:-docs/voxloom-scene.png}")
[ -x "$cli" ] || { echo "preview-picture: $cli is not built" >&2; exit 1; }
command -v povray >/dev/null || { echo "preview-picture: povray is missing" >&2; exit 1; }
mkdir -p "$(dirname "$output")" "$(dirname "$render")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/volume.txt

awk 'BEGIN {
  nx = 48; ny = 32; nz = 24
  print nx "," ny "," nz
  for (z = 0; z < nz; z++) for (y = 0; y < ny; y++) {
    line = ""
    for (x = 0; x < nx; x++) {
      # A ball at high x and low y, densest in its middle.
      d = (x - 34) ^ 2 + (y - 10) ^ 2 + (z - 8) ^ 2
      v = d < 64 ? 255 * (1 - d / 64) : 0
      # A ring of radius 9 around (16, 20, 14), tilted about the x axis, fainter.
      u = y - 20; w = z - 14
      r = sqrt((x - 16) ^ 2 + (0.8 * u + 0.6 * w) ^ 2)
      t = (r - 9) ^ 2 + (0.6 * u - 0.8 * w) ^ 2
      if (t < 9 && 140 * (1 - t / 9) > v) v = 140 * (1 - t / 9)
      line = line (x ? "," : "") int(v)
    }
    print line
  }
}' > "$text"

"$cli" preview "$text" -o "$output"
cd "$work"
"$cli" convert --pad 1 volume.txt
"$cli" scene --pad 1 volume.df3 -o volume.pov
HOME=$work povray +Ivolume.pov +O"$render" +W480 +H360 -D -V >povray.log 2>&1 ||
  { cat povray.log >&2; exit 1; }
