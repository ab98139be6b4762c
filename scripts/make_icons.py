#!/usr/bin/env python3
"""Draws the application's icons as small PNG files in resources/ (standard library only)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources")


def write_png(path, size, pixel):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)


def page(x, y, s, fill=(255, 255, 255, 255), edge=(90, 90, 90, 255)):
    """A sheet of paper with a folded corner; None outside it."""
    left, right, top, bottom = s // 8, s - s // 8 - 1, s // 16, s - s // 16 - 1
    fold = s // 4
    if not (left <= x <= right and top <= y <= bottom):
        return None
    if x - (right - fold) > y - top:
        return None
    if x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top:
        return edge
    return fill


def normal(x, y):
    p = page(x, y, 16)
    if p is None:
        return CLEAR
    if p[0] == 255 and y in (6, 8, 10, 12) and 4 <= x <= 11:
        return (120, 120, 200, 255)
    return p


def padlock(open_shackle, body):
    def draw(x, y):
        # Shackle: a ring of radius 4 around (8, 6), upper half only.
        d2 = (x - 7.5) ** 2 + (y - 6) ** 2
        if 9 <= d2 <= 20 and y <= 7:
            if not open_shackle or x < 9 or y > 4:
                return (70, 70, 70, 255)
        if open_shackle and 9 <= (x - 11.5) ** 2 + (y - 4) ** 2 <= 20 and y <= 5 and x >= 9:
            return (70, 70, 70, 255)
        if 2 <= x <= 13 and 7 <= y <= 14:
            if x in (2, 13) or y in (7, 14):
                return (60, 60, 60, 255)
            if 7 <= x <= 8 and 9 <= y <= 12:
                return (40, 40, 40, 255)
            return body
        return CLEAR
    return draw


def ranges(x, y):
    p = page(x, y, 16)
    if p is None:
        return CLEAR
    if p[0] == 255 and 3 <= y <= 13 and x in (5, 6) and y not in (7, 8):
        return (40, 140, 60, 255)
    if p[0] == 255 and y in (4, 9, 12) and 8 <= x <= 11:
        return (40, 140, 60, 255)
    return p


def product(x, y):
    s = 64
    p = page(x, y, s, fill=(250, 250, 255, 255), edge=(40, 60, 140, 255))
    # A blue ring with a tail: the product's mark.
    d2 = (x - 31) ** 2 + (y - 33) ** 2
    if 110 <= d2 <= 200:
        return (30, 90, 200, 255)
    if 0 <= x - 36 == y - 38 <= 11 or 0 <= x - 37 == y - 38 <= 11:
        return (30, 90, 200, 255)
    return CLEAR if p is None else p


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "normal.png"), 16, normal)
    write_png(os.path.join(OUT, "lock.png"), 16, padlock(False, (220, 170, 40, 255)))
    write_png(os.path.join(OUT, "unlock.png"), 16, padlock(True, (110, 190, 90, 255)))
    write_png(os.path.join(OUT, "set.png"), 16, ranges)
    write_png(os.path.join(OUT, "quorbel.png"), 64, product)
