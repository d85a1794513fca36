#!/usr/bin/env bash
# --png writes the shown screen at the end of the run: a graphics mode drawn through the
# adapter's ports and memory, in the colours its registers give; a text mode at 8x16 cells.
set -euo pipefail
qz=$(realpath "$1")
command -v python3 > /dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

lesson() { printf '%s\r\n' "$@" > lesson.txt; }

# Checks a PNG file: FILE WIDTH HEIGHT, then "x,y=rrggbb" for each pixel to check.
check() {
  python3 - "$@" << 'PY'
import struct, sys, zlib
path, width, height, pixels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
data = open(path, 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG file'
at, idat, header = 8, b'', None
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b'IHDR': header = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    at += 12 + length
w, h, depth, colour_type, _, _, interlace = header
assert (w, h) == (width, height), 'size %dx%d' % (w, h)
assert depth == 8 and colour_type in (2, 6) and interlace == 0, header
bpp = 3 if colour_type == 2 else 4
raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
for y in range(h):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
for spec in pixels:
    where, want = spec.split('=')
    x, y = map(int, where.split(','))
    got = rows[y][x * bpp:x * bpp + 3].hex()
    assert got == want, 'pixel %d,%d is %s, expected %s' % (x, y, got, want)
PY
}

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

# A PNG that cannot be written is one line on standard error; the other outputs are written
# and the run ends as always.
lesson 'T:still here'
"$qz" --headless --plain --png /nonexistent-dir/x.png --screen-dump dump.txt lesson.txt \
  > out.txt 2> err.txt
grep -q "^qz: cannot write the PNG file '/nonexistent-dir/x.png'" err.txt
[ "$(wc -l < err.txt)" -eq 1 ]
grep -q 'still here' dump.txt
echo ok
