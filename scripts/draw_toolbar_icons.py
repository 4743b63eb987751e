#!/usr/bin/python3
"""Draws the toolbar button pictures at 20, 40 and 80 pixels into
plugin/resources/icons/<id>.png. Run it again after changing a drawing."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "plugin", "resources", "icons")
SCALE = 8  # drawn large, then reduced, for smooth edges
INK = (40, 72, 128, 255)
PAPER = (255, 255, 255, 255)
ACCENT = (214, 88, 40, 255)


def page(d, x0, y0, x1, y1, u, fill=PAPER):
    fold = (x1 - x0) * 0.3
    d.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill=fill, outline=INK, width=max(1, int(u)))
    for i in range(3):
        y = y0 + (y1 - y0) * (0.35 + 0.18 * i)
        d.line([(x0 + (x1 - x0) * 0.18, y), (x1 - (x1 - x0) * 0.18, y)], fill=INK, width=max(1, int(u * 0.7)))


def split(d, s, u):
    page(d, s * 0.08, s * 0.06, s * 0.50, s * 0.62, u)
    page(d, s * 0.50, s * 0.38, s * 0.92, s * 0.94, u)
    d.line([(s * 0.15, s * 0.85), (s * 0.85, s * 0.15)], fill=ACCENT, width=int(u * 1.6))


def merge(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.40, s * 0.46, u)
    page(d, s * 0.06, s * 0.54, s * 0.40, s * 0.94, u)
    page(d, s * 0.56, s * 0.20, s * 0.94, s * 0.80, u)
    d.line([(s * 0.42, s * 0.26), (s * 0.54, s * 0.44)], fill=ACCENT, width=int(u * 1.4))
    d.line([(s * 0.42, s * 0.74), (s * 0.54, s * 0.56)], fill=ACCENT, width=int(u * 1.4))


def insert(d, s, u):
    for i in range(3):
        page(d, s * (0.40 + 0.09 * i), s * (0.10 + 0.12 * i), s * (0.78 + 0.09 * i), s * (0.62 + 0.12 * i), u)
    d.polygon([(s * 0.04, s * 0.40), (s * 0.26, s * 0.40), (s * 0.26, s * 0.30), (s * 0.40, s * 0.50),
               (s * 0.26, s * 0.70), (s * 0.26, s * 0.60), (s * 0.04, s * 0.60)], fill=ACCENT)


def linked(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.56, s * 0.74, u)
    w = int(u * 1.6)
    d.ellipse([s * 0.46, s * 0.50, s * 0.74, s * 0.78], outline=ACCENT, width=w)
    d.ellipse([s * 0.66, s * 0.66, s * 0.94, s * 0.94], outline=ACCENT, width=w)


def control(d, s, u):
    page(d, s * 0.30, s * 0.06, s * 0.94, s * 0.94, u)
    for i in range(3):
        y = s * (0.14 + 0.28 * i)
        d.rectangle([s * 0.04, y, s * 0.22, y + s * 0.16], fill=ACCENT)


def folder(d, x0, y0, x1, y1, u):
    tab = (x1 - x0) * 0.4
    d.polygon([(x0, y0), (x0 + tab, y0), (x0 + tab * 1.2, y0 + (y1 - y0) * 0.2), (x1, y0 + (y1 - y0) * 0.2),
               (x1, y1), (x0, y1)], fill=(244, 206, 110, 255), outline=INK, width=max(1, int(u)))


def folders(d, s, u):
    folder(d, s * 0.04, s * 0.06, s * 0.40, s * 0.40, u)
    folder(d, s * 0.04, s * 0.56, s * 0.40, s * 0.90, u)
    page(d, s * 0.58, s * 0.20, s * 0.94, s * 0.80, u)
    d.line([(s * 0.42, s * 0.24), (s * 0.56, s * 0.44)], fill=ACCENT, width=int(u * 1.4))
    d.line([(s * 0.42, s * 0.74), (s * 0.56, s * 0.56)], fill=ACCENT, width=int(u * 1.4))


def similar(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.40, s * 0.46, u)
    page(d, s * 0.06, s * 0.54, s * 0.40, s * 0.94, u)
    page(d, s * 0.56, s * 0.20, s * 0.94, s * 0.80, u)
    # The sign of likeness between the two inputs.
    for y in (0.46, 0.54):
        d.line([(s * 0.43, s * y), (s * 0.53, s * y)], fill=ACCENT, width=int(u * 1.4))


def blank(d, s, u):
    # An empty page behind a page with text, and the cross that removes it.
    page(d, s * 0.06, s * 0.18, s * 0.50, s * 0.86, u)
    fold = s * 0.44 * 0.3
    d.polygon([(s * 0.40, s * 0.06), (s * 0.94 - fold, s * 0.06), (s * 0.94, s * 0.06 + fold), (s * 0.94, s * 0.74),
               (s * 0.40, s * 0.74)], fill=PAPER, outline=INK, width=max(1, int(u)))
    w = int(u * 1.8)
    d.line([(s * 0.54, s * 0.26), (s * 0.80, s * 0.54)], fill=ACCENT, width=w)
    d.line([(s * 0.80, s * 0.26), (s * 0.54, s * 0.54)], fill=ACCENT, width=w)


def divide(d, s, u):
    # One page cut across into two.
    page(d, s * 0.06, s * 0.06, s * 0.62, s * 0.94, u)
    d.line([(s * 0.02, s * 0.50), (s * 0.66, s * 0.50)], fill=ACCENT, width=int(u * 1.6))
    page(d, s * 0.72, s * 0.10, s * 0.96, s * 0.44, u)
    page(d, s * 0.72, s * 0.56, s * 0.96, s * 0.90, u)


def help_book(d, s, u):
    d.ellipse([s * 0.08, s * 0.08, s * 0.92, s * 0.92], fill=INK)
    try:
        font = ImageFont.truetype("DejaVuSans-Bold.ttf", int(s * 0.62))
    except OSError:
        font = ImageFont.load_default()
    d.text((s * 0.5, s * 0.52), "?", fill=PAPER, font=font, anchor="mm")


def rename(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.58, s * 0.70, u)
    # A name tag under the page, its text being typed.
    d.rectangle([s * 0.30, s * 0.66, s * 0.94, s * 0.92], fill=PAPER, outline=ACCENT, width=int(u * 1.4))
    d.line([(s * 0.40, s * 0.79), (s * 0.70, s * 0.79)], fill=INK, width=int(u * 1.2))
    d.line([(s * 0.80, s * 0.70), (s * 0.80, s * 0.88)], fill=ACCENT, width=int(u * 1.2))


def cross(d, cx, cy, r, u):
    w = int(u * 1.8)
    d.line([(cx - r, cy - r), (cx + r, cy + r)], fill=ACCENT, width=w)
    d.line([(cx - r, cy + r), (cx + r, cy - r)], fill=ACCENT, width=w)


def lens(d, cx, cy, r, u):
    w = int(u * 1.6)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=PAPER, outline=INK, width=w)
    d.line([(cx + r * 0.7, cy + r * 0.7), (cx + r * 1.6, cy + r * 1.6)], fill=INK, width=int(u * 2.2))


def delete_ranges(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.46, s * 0.56, u)
    page(d, s * 0.30, s * 0.30, s * 0.70, s * 0.80, u)
    cross(d, s * 0.74, s * 0.74, s * 0.16, u)


def delete_search(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.62, s * 0.80, u)
    lens(d, s * 0.34, s * 0.40, s * 0.14, u)
    cross(d, s * 0.78, s * 0.78, s * 0.14, u)


def extract_search(d, s, u):
    page(d, s * 0.06, s * 0.06, s * 0.56, s * 0.74, u)
    lens(d, s * 0.30, s * 0.36, s * 0.12, u)
    page(d, s * 0.62, s * 0.44, s * 0.94, s * 0.94, u)
    d.line([(s * 0.50, s * 0.84), (s * 0.62, s * 0.84)], fill=ACCENT, width=int(u * 1.6))


def bookmarked(d, s, u):
    page(d, s * 0.10, s * 0.06, s * 0.70, s * 0.94, u)
    d.polygon([(s * 0.62, s * 0.02), (s * 0.90, s * 0.02), (s * 0.90, s * 0.50), (s * 0.76, s * 0.38),
               (s * 0.62, s * 0.50)], fill=ACCENT)


DRAWINGS = {
    "split": (split, (311, 312, 313)),
    "merge": (merge, (314, 315, 316)),
    "folders": (folders, (317, 318, 319)),
    "similar": (similar, (320, 321, 322)),
    "control": (control, (323, 324, 325)),
    "insert": (insert, (353, 354, 355)),
    "linked": (linked, (350, 351, 352)),
    "rename": (rename, (326, 327, 328)),
    "divide": (divide, (329, 330, 331)),
    "delete_ranges": (delete_ranges, (332, 333, 334)),
    "delete_search": (delete_search, (335, 336, 337)),
    "extract_search": (extract_search, (338, 339, 340)),
    "bookmarked": (bookmarked, (341, 342, 343)),
    "blank": (blank, (347, 348, 349)),
    "help": (help_book, (357, 358, 360)),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (draw, ids) in DRAWINGS.items():
        for size, resource in zip((20, 40, 80), ids):
            big = size * SCALE
            image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
            draw(ImageDraw.Draw(image), big, big / 20.0)
            image.resize((size, size), Image.LANCZOS).save(os.path.join(OUT, "%d.png" % resource))
    return 0


if __name__ == "__main__":
    sys.exit(main())
