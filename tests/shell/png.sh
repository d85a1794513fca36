#!/usr/bin/env bash
# --png writes the shown screen at the end of the run: a graphics mode drawn through the
# adapter's ports and memory, in the colours its registers give; a text mode at 8x16 cells.
set -euo pipefail
qz=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 > /dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

lesson() { printf '%s\r\n' "$@" > lesson.txt; }

# Checks a PNG file: FILE WIDTH HEIGHT, then "x,y=rrggbb" for each pixel to check.
check() { python3 "$here/lib/check_png.py" "$@"; }
# Mode 13: eight pixels of line 100 written into plane 2 (colour 4), whose colour register
# is then made pure green; a yellow character at the top left.
lesson 'Ts:m13' 'C:%a=40960' 'Pj:964,2' 'Pj:965,4' 'Px:4000,255' 'Pj:965,15' \
  'Pj:968,4' 'Pj:969,0' 'Pj:969,63' 'Pj:969,0' 'Th:#14'"$(printf '\xdb')"
"$qz" --headless --plain --png planar.png lesson.txt
check planar.png 320 200 0,100=00ff00 7,100=00ff00 8,100=000000 0,0=ffff55 7,7=ffff55 8,0=000000

# Mode 3: 80 x 25 cells of 8 x 16 pixels; a full block in light red on blue, then blue.
lesson 'Ts:m3' 'Th:#12$1'"$(printf '\xdb')"' '
"$qz" --headless --plain --png text.png lesson.txt
check text.png 640 400 0,0=ff5555 7,15=ff5555 8,0=0000aa 639,399=000000

# A PNG file that cannot be created is found before the run: status 2, one line; a PNG that
# cannot be written at the end (a full disk) is one line while the other outputs are written.
lesson 'T:still here'
status=0
"$qz" --headless --plain --png /nonexistent-dir/x.png lesson.txt > out.txt 2> err.txt || status=$?
[ "$status" -eq 2 ]
grep -q "^qz: cannot write the PNG file '/nonexistent-dir/x.png'" err.txt
[ "$(wc -l < err.txt)" -eq 1 ]
if [ -w /dev/full ]; then
  "$qz" --headless --plain --png /dev/full --screen-dump dump.txt lesson.txt > out.txt 2> err.txt
  grep -q "^qz: cannot write the PNG file '/dev/full'" err.txt
  [ "$(wc -l < err.txt)" -eq 1 ]
  grep -q 'still here' dump.txt
fi
echo ok
