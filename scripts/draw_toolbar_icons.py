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


def help_book(d, s, u):
    d.ellipse([s * 0.08, s * 0.08, s * 0.92, s * 0.92], fill=INK)
    try:
        font = ImageFont.truetype("DejaVuSans-Bold.ttf", int(s * 0.62))
    except OSError:
        font = ImageFont.load_default()
    d.text((s * 0.5, s * 0.52), "?", fill=PAPER, font=font, anchor="mm")


DRAWINGS = {
    "split": (split, (311, 312, 313)),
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
