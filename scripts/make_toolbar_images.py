#!/usr/bin/env python3
"""Draws the HTML site's toolbar buttons as small PNG files in
resources/templateimg.bundle/ (standard library only)."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "templateimg.bundle")
SIZE = 24

CLEAR = (0, 0, 0, 0)
ACTIVE = (40, 90, 170, 255)
DISABLED = (170, 170, 170, 255)
FRAME = (120, 120, 120, 255)


def write_png(path, pixel):
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw += bytes(pixel(x + 0.5, y + 0.5))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def triangle(x, y, pointing_right):
    """A triangle pointing left or right, centred."""
    if not pointing_right:
        x = SIZE - x
    return 6 <= x <= 18 and abs(y - 12) <= (18 - x) * 0.6


def chevrons(x, y, pointing_right):
    """Two chevrons side by side."""
    if not pointing_right:
        x = SIZE - x
    for left in (4, 11):
        d = x - left
        if 0 <= d <= 8 and abs(abs(y - 12) - (8 - d)) <= 1.5:
            return True
    return False


def magnifier(x, y, plus):
    """A lens with a handle and a minus or plus sign inside."""
    r = math.hypot(x - 10, y - 10)
    if 6 <= r <= 8:
        return FRAME
    if 15 <= x <= 21 and abs((x - 10) - (y - 10)) <= 1.5 and y >= 15:
        return FRAME
    if abs(y - 10) <= 1 and abs(x - 10) <= 4:
        return ACTIVE
    if plus and abs(x - 10) <= 1 and abs(y - 10) <= 4:
        return ACTIVE
    if r < 6:
        return (255, 255, 255, 255)
    return CLEAR


def main():
    os.makedirs(OUT, exist_ok=True)
    images = {
        "pre.png": lambda x, y: ACTIVE if triangle(x, y, False) else CLEAR,
        "pre-dis.png": lambda x, y: DISABLED if triangle(x, y, False) else CLEAR,
        "next.png": lambda x, y: ACTIVE if triangle(x, y, True) else CLEAR,
        "next-dis.png": lambda x, y: DISABLED if triangle(x, y, True) else CLEAR,
        "shrink.png": lambda x, y: ACTIVE if chevrons(x, y, False) else CLEAR,
        "expand.png": lambda x, y: ACTIVE if chevrons(x, y, True) else CLEAR,
        "zoomout.png": lambda x, y: magnifier(x, y, False),
        "zoomin.png": lambda x, y: magnifier(x, y, True),
    }
    for name, pixel in images.items():
        write_png(os.path.join(OUT, name), pixel)


if __name__ == "__main__":
    main()
