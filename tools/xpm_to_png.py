#!/usr/bin/env python3
"""Writes the program's icon as a PNG for the desktop's icon theme: the same
XPM picture that the Windows icon is made from (xpm_picture.py), in true
colour with an alpha channel, each pixel drawn as a SCALE x SCALE square
(nearest neighbour), so that a larger icon keeps the picture's hard edges.

    xpm_to_png.py SOURCE.cpp OUT.png [SCALE]
"""

import struct
import sys
import zlib

from xpm_picture import PALETTE, TRANSPARENT, read_icon


def rgba_rows(rows, scale):
    """Each picture row as `scale` rows of RGBA bytes, each pixel `scale` wide."""
    out = []
    for row in rows:
        pixels = bytearray()
        for index in row:
            pixel = bytes(4) if index is TRANSPARENT else bytes(PALETTE[index]) + b"\xff"
            pixels += pixel * scale
        out.extend([bytes(pixels)] * scale)
    return out


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(width, height, rows):
    """An 8-bit RGBA PNG of `rows` (each width * 4 bytes), no filtering."""
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    scale = int(sys.argv[3]) if len(sys.argv) == 4 else 1
    if scale < 1:
        raise SystemExit("SCALE must be 1 or more")
    width, height, rows = read_icon(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(png_bytes(width * scale, height * scale, rgba_rows(rows, scale)))


if __name__ == "__main__":
    main()
