#!/usr/bin/env python3
"""Draws the plug-in's icons as 32 x 32 PNG files into plugin/resources/icons/.

The icons are small vector drawings (polygons, circles, strokes) rasterised
here with 4 x 4 supersampling, so the committed pictures can be redrawn and
changed by editing this file: python3 scripts/draw-icons.py
"""
import math
import os
import struct
import zlib

SIZE = 32
SUB = 4


# ---------------------------------------------------------------------------
# Shapes: each is a predicate on a point in icon coordinates (0..32).

def poly(*pts):
    def inside(x, y):
        hit = False
        n = len(pts)
        for i in range(n):
            x1, y1 = pts[i]
            x2, y2 = pts[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def line(x1, y1, x2, y2, w):
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * w / 2, dx / length * w / 2
    return poly((x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny))


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def outline(shape, w=1.0):
    """The inner edge band of a shape, w units wide."""
    def inside(x, y):
        if not shape(x, y):
            return False
        return not all(shape(x + dx, y + dy) for dx, dy in ((w, 0), (-w, 0), (0, w), (0, -w)))
    return inside


# ---------------------------------------------------------------------------
# Rendering

def render(layers):
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for colour, shape in layers:
        r, g, b = colour
        for py in range(SIZE):
            row = pixels[py]
            for px in range(SIZE):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if shape(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SUB * SUB)
                pr, pg, pb, pa = row[px]
                oa = a + pa / 255 * (1 - a)
                mix = lambda c, p: round((c * a + p * pa / 255 * (1 - a)) / oa)
                row[px] = (mix(r, pr), mix(g, pg), mix(b, pb), round(oa * 255))
    return pixels


def write_png(path, pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------------------
# Parts shared by several icons

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
DARK = (64, 64, 64)
RED = (204, 32, 32)
GREEN = (40, 150, 50)
BLUE = (40, 90, 200)
YELLOW = (250, 200, 30)
FOLDER = (230, 180, 60)


def page(x0=6, y0=2, x1=26, y1=30, fold=7, lines=True):
    body = poly((x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1))
    layers = [(WHITE, body), (DARK, outline(body)),
              (GREY, poly((x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)))]
    if lines:
        for y in range(y0 + fold + 3, y1 - 3, 4):
            layers.append(((150, 150, 170), rect(x0 + 3, y, x1 - 3, y + 1.5)))
    return layers


def arrow_up(cx, top, bottom, w=6, head=14, colour=GREEN):
    shaft = rect(cx - w / 2, top + head / 2, cx + w / 2, bottom)
    tip = poly((cx, top), (cx + head / 2, top + head / 2 + 0.5), (cx - head / 2, top + head / 2 + 0.5))
    return [(colour, union(shaft, tip))]


def arrow_down(cx, top, bottom, w=6, head=14, colour=GREEN):
    shaft = rect(cx - w / 2, top, cx + w / 2, bottom - head / 2)
    tip = poly((cx, bottom), (cx + head / 2, bottom - head / 2 - 0.5), (cx - head / 2, bottom - head / 2 - 0.5))
    return [(colour, union(shaft, tip))]


def cross(cx, cy, r, w, colour=RED):
    return [(colour, union(line(cx - r, cy - r, cx + r, cy + r, w), line(cx - r, cy + r, cx + r, cy - r, w)))]


def plus(cx, cy, r, w, colour=GREEN):
    return [(colour, union(rect(cx - r, cy - w / 2, cx + r, cy + w / 2), rect(cx - w / 2, cy - r, cx + w / 2, cy + r)))]


def folder(x0=2, y0=7, x1=30, y1=27):
    back = poly((x0, y0), (x0 + 9, y0), (x0 + 11, y0 + 3), (x1, y0 + 3), (x1, y1), (x0, y1))
    front = poly((x0, y0 + 7), (x1, y0 + 7), (x1, y1), (x0, y1))
    return [((200, 150, 40), back), (DARK, outline(back)), (FOLDER, front), (DARK, outline(front))]


def bookmark(colour):
    ribbon = poly((9, 3), (23, 3), (23, 29), (16, 22), (9, 29))
    return [(colour, ribbon), (DARK, outline(ribbon))]


def badge(layers, cx=24, cy=24, r=7, colour=WHITE):
    """A round plate in the lower right that carries a small sign."""
    return [(colour, circle(cx, cy, r))] + layers


# ---------------------------------------------------------------------------
# The icons, by resource id

def warning():
    tri = poly((16, 2), (31, 29), (1, 29))
    return [(YELLOW, tri), (DARK, outline(tri)), (BLACK, rect(14.5, 10, 17.5, 21)), (BLACK, circle(16, 25, 1.8))]


def error():
    return [(RED, circle(16, 16, 14.5)), ((120, 0, 0), ring(16, 16, 14.5, 1))] + cross(16, 16, 6, 3.5, WHITE)


def range_outside():
    return page() + badge(cross(24, 24, 3.5, 2.2), r=7.5)


def sort(up):
    bars = [(BLUE, rect(16, 4 + i * 7, 16 + (4 + i * 4 if up else 16 - i * 4), 9 + i * 7)) for i in range(4)]
    return bars + (arrow_up(7, 3, 29, 4, 10) if up else arrow_down(7, 3, 29, 4, 10))


def properties():
    return page() + badge([(BLUE, circle(24, 24, 7)), (WHITE, rect(23, 23, 25, 28.5)), (WHITE, circle(24, 20.5, 1.2))])


def remove_all():
    return page(10, 2, 28, 26, 6, False) + page(4, 6, 22, 30, 6) + cross(16, 18, 8, 3.5)


def zoom_tool():
    return [((200, 225, 250), circle(13, 13, 9)), (DARK, ring(13, 13, 10, 2.5)), (DARK, line(20, 20, 29, 29, 4.5))] + \
        plus(13, 13, 5, 2, DARK)


def whole_page():
    return page(7, 2, 25, 30, 6) + [(BLUE, outline(rect(3, 1, 29, 31), 1.5))]


def area_tool():
    frame = outline(rect(4, 6, 28, 26), 1.5)
    dashed = lambda x, y: frame(x, y) and (int(x + y) // 3) % 2 == 0
    return [((220, 235, 255), rect(5.5, 7.5, 26.5, 24.5)), (BLACK, dashed), (DARK, line(22, 20, 30, 30, 2))]


def delete_all():
    return page(10, 2, 28, 26, 6, False) + page(4, 6, 22, 30, 6) + badge(cross(24, 24, 4, 2.5), r=7.5)


def delete_one():
    return page() + badge(cross(24, 24, 4, 2.5), r=7.5)


def add_files():
    return page(4, 2, 22, 28, 6) + badge(plus(24, 24, 6, 3), r=8)


def add():
    return [((230, 245, 230), circle(16, 16, 14)), (GREEN, ring(16, 16, 14, 1.5))] + plus(16, 16, 9, 4.5)


def import_text():
    return page(12, 2, 30, 30, 6) + arrow_right_layers()


def arrow_right_layers():
    return [(BLUE, union(rect(1, 13, 12, 19), poly((10, 7), (20, 16), (10, 25))))]


def export_text():
    return page(2, 2, 20, 30, 6) + [(BLUE, union(rect(12, 13, 22, 19), poly((20, 7), (30, 16), (20, 25))))]


def legend(colour):
    return page() + badge([(colour, circle(24, 24, 6))], r=7.5)


def paper_size():
    back = rect(3, 3, 21, 27)
    front = rect(11, 9, 29, 30)
    return [(WHITE, back), (DARK, outline(back)), ((230, 240, 255), front), (BLUE, outline(front)),
            (BLUE, line(14, 26, 26, 13, 1.5))]


ICONS = {
    107: lambda: bookmark(BLUE),
    114: lambda: bookmark(GREY) + badge([(RED, union(rect(19, 22.5, 27, 25.5), poly((25, 19), (30, 24), (25, 29))))]),
    122: lambda: page() + [(RED, rect(6.5, 4, 18, 8))],
    130: range_outside,
    149: warning,
    150: error,
    152: lambda: sort(True),
    153: lambda: sort(False),
    154: properties,
    155: remove_all,
    171: lambda: arrow_up(16, 2, 30, 8, 22),
    172: lambda: arrow_down(16, 2, 30, 8, 22),
    173: zoom_tool,
    174: whole_page,
    175: area_tool,
    183: delete_all,
    184: delete_all,
    185: delete_one,
    186: add_files,
    187: add,
    188: import_text,
    190: export_text,
    194: folder,
    212: lambda: legend(GREEN),
    213: lambda: legend(RED),
    292: paper_size,
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "plugin", "resources", "icons")
    os.makedirs(out, exist_ok=True)
    for rid, draw in sorted(ICONS.items()):
        write_png(os.path.join(out, f"{rid}.png"), render(draw()))


if __name__ == "__main__":
    main()
