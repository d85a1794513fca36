#!/usr/bin/env python3
# Checks a PNG file written by qz: check_png.py FILE WIDTH HEIGHT, then "x,y=rrggbb" for each
# pixel to check. Exits non-zero, saying what differs, when the file is not that picture.
# read_png(path) gives the picture to other tests (tests/web/page_test.py).
import struct, sys, zlib


def read_png(path):
    """The picture of an 8-bit RGB or RGBA PNG file: (width, height, bytes per pixel, rows)."""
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
    return w, h, bpp, rows


if __name__ == '__main__':
    path, width, height, pixels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    w, h, bpp, rows = read_png(path)
    assert (w, h) == (width, height), 'size %dx%d' % (w, h)
    for check in pixels:
        where, want = check.split('=')
        x, y = map(int, where.split(','))
        got = rows[y][x * bpp:x * bpp + 3].hex()
        assert got == want, 'pixel %d,%d is %s, expected %s' % (x, y, got, want)
