#!/usr/bin/env bash
# Packs the Windows build's voxloom-cli.exe, the README for Windows users and the licence into
# ZIP, after checking that the program needs no DLL beyond those every Windows has.
set -euo pipefail
exe=$1
zip=$2
cd "$(dirname "$0")/.."

# The system's own DLLs; any other would have to ship beside the program.
allowed='^(KERNEL32|msvcrt|SHELL32|USER32|ADVAPI32|WS2_32|bcrypt|api-ms-win-.*)\.dll$'
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
if unexpected=$(grep -Eiv "$allowed" <<<"$dlls"); then
  echo "windows-zip: $exe needs DLLs that Windows does not have: $unexpected" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder="$stage/$(basename "$zip" .zip)"
mkdir "$folder"
cp "$exe" "$folder/voxloom-cli.exe"
# CRLF line ends, for every editor of Windows.
sed 's/$/\r/' packaging/windows/README.txt >"$folder/README.txt"
sed 's/$/\r/' packaging/copyright >"$folder/LICENCE.txt"
rm -f "$zip"
(cd "$stage" && zip -qrX - "$(basename "$folder")") >"$zip"
echo "$zip: $(tr '\n' ' ' <<<"$dlls")"
