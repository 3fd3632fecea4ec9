"""Reads the program's picture: the XPM array that a C++ source holds (the
first `const char* const NAME[] = {...}` array), drawn in the 16 colours of
the standard palette, "None" pixels transparent. Both icon writers
(xpm_to_ico.py for Windows, xpm_to_png.py for the Linux desktop) read it
here, so the two icons cannot drift apart.
"""

import re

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


def read_icon(path):
    """The 32 x 32 picture of the C++ source at `path`."""
    with open(path, encoding="utf-8") as f:
        width, height, rows = parse_xpm(xpm_lines(f.read()))
    if (width, height) != (32, 32):
        raise SystemExit(f"the icon is {width} x {height}, not 32 x 32")
    return width, height, rows
