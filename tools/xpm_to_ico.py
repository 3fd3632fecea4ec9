#!/usr/bin/env python3
"""Writes the program's icon as a Windows .ico file: the XPM picture that a
C++ source holds (the first `const char* const NAME[] = {...}` array), as one
32 x 32 image in the 16 colours of the standard palette, with "None" pixels
transparent.

    xpm_to_ico.py SOURCE.cpp OUT.ico
"""

import re
import struct
import sys

# The standard 16-colour palette, in index order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
TRANSPARENT = None


def xpm_lines(source):
    """The string literals of the first XPM array in `source`."""
    array = re.search(r"const\s+char\s*\*\s*const\s+\w+\[\]\s*=\s*\{(.*?)\};", source, re.S)
    if array is None:
        raise SystemExit("no XPM array found")
    return re.findall(r'"((?:[^"\\]|\\.)*)"', array.group(1))


def parse_xpm(lines):
    """Gives (width, height, rows of palette indexes or TRANSPARENT)."""
    width, height, colours, per_pixel = (int(v) for v in lines[0].split()[:4])
    index_of = {}
    for line in lines[1:1 + colours]:
        key, rest = line[:per_pixel], line[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            index_of[key] = TRANSPARENT
            continue
        rgb = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
        if rgb not in PALETTE:
            raise SystemExit(f"colour {value} is not in the 16-colour palette")
        index_of[key] = PALETTE.index(rgb)
    rows = []
    for line in lines[1 + colours:1 + colours + height]:
        rows.append([index_of[line[i:i + per_pixel]] for i in range(0, width * per_pixel, per_pixel)])
    return width, height, rows


def ico_bytes(width, height, rows):
    """One 4-bit image: the colour bitmap and the transparency mask, bottom up."""
    colour_row = (width * 4 + 31) // 32 * 4
    mask_row = (width + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        packed = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, index in enumerate(row):
            if index is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
                index = 0
            packed[x // 2] |= index << (4 if x % 2 == 0 else 0)
        colour += packed
        mask += bits
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        width, height, rows = parse_xpm(xpm_lines(f.read()))
    if (width, height) != (32, 32):
        raise SystemExit(f"the icon is {width} x {height}, not 32 x 32")
    with open(sys.argv[2], "wb") as f:
        f.write(ico_bytes(width, height, rows))


if __name__ == "__main__":
    main()
