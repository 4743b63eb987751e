# Writes PAGES pages of text into FILE with reportlab: twelve lines on each
# page, long enough to put some ink. With EMPTY, every EMPTY-th page is left
# without text (its contents are not empty, so it is still drawn).
#   make_text_pages.py FILE PAGES [EMPTY]
import sys
from reportlab.pdfgen import canvas

out, pages = sys.argv[1], int(sys.argv[2])
empty = int(sys.argv[3]) if len(sys.argv) > 3 else 0
c = canvas.Canvas(out)
for i in range(pages):
    if not empty or i % empty != empty - 1:
        t = c.beginText(72, 720)
        for line in range(12):
            t.textLine("Page %d line %d of the benchmark text, long enough to put some ink" % (i + 1, line))
        c.drawText(t)
    c.showPage()
c.save()
