#!/usr/bin/env python3
"""Writes the program's icon as a Windows .ico file: the XPM picture that a
C++ source holds (the first `const char* const NAME[] = {...}` array), as one
32 x 32 image in the 16 colours of the standard palette, with "None" pixels
transparent.

    xpm_to_ico.py SOURCE.cpp OUT.ico
"""

import struct
import sys

from xpm_picture import PALETTE, TRANSPARENT, read_icon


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
    width, height, rows = read_icon(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(ico_bytes(width, height, rows))


if __name__ == "__main__":
    main()
