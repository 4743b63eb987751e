#!/usr/bin/env python3
"""Draws the two marks of the split's outline index, oopen.png (an open
item: a triangle pointing down) and oclose.png (a closed item: a triangle
pointing right), 12 x 12 pixels, into plugin/resources/.

Redraw with: python3 scripts/draw-outline-marks.py
"""
import os
import struct
import zlib

SIZE = 12
SUB = 4
COLOUR = (0x33, 0x55, 0x88)


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d1, d2, d3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (neg and pos)
    return inside


def png(shape):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            hits = sum(shape(x + (i + 0.5) / SUB, y + (j + 0.5) / SUB)
                       for i in range(SUB) for j in range(SUB))
            row += bytes(COLOUR) + bytes([round(255 * hits / (SUB * SUB))])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "plugin", "resources")
    marks = {
        "oopen.png": triangle((2, 3), (10, 3), (6, 9)),
        "oclose.png": triangle((3, 2), (9, 6), (3, 10)),
    }
    for name, shape in marks.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(shape))


if __name__ == "__main__":
    main()
