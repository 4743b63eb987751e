# Writes COUNT files of PAGES pages into FOLDER (in0000.pdf, ...) with
# reportlab: each page says "<file>-<page>", the outline has a chapter
# every 5 pages with one entry per page below it, and every page links to
# the next (the last one to the first) and to a web address.
#
# With "varied", the files differ as a corpus's would: file F has 1 to
# PAGES pages, its pages are letter, A4 or landscape letter in turn, its
# outline has chapters, sections of two pages and one entry per page (some
# chapters closed), and each page links to the next, to a page half the
# file away and to a web address of its own.
#   make_merge_inputs.py FOLDER COUNT PAGES [varied]
import os, sys
from reportlab.lib.pagesizes import A4, letter, landscape
from reportlab.pdfgen import canvas

folder, count, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
varied = len(sys.argv) > 4 and sys.argv[4] == "varied"
os.makedirs(folder, exist_ok=True)


def plain(f):
    c = canvas.Canvas(os.path.join(folder, "in%04d.pdf" % f), pagesize=(612, 792))
    for p in range(pages):
        c.bookmarkPage("p%d" % p)
        if p % 5 == 0:
            c.addOutlineEntry("File %d chapter %d" % (f, p // 5 + 1), "p%d" % p, level=0)
        c.addOutlineEntry("File %d page %d" % (f, p + 1), "p%d" % p, level=1)
        c.drawString(72, 720, "F%d-%d" % (f, p + 1))
        c.drawString(72, 690, "Next page")
        c.linkRect("", "p%d" % ((p + 1) % pages), (70, 685, 200, 705), relative=0)
        c.drawString(72, 660, "Web")
        c.linkURL("http://example.com/%d/%d" % (f, p), (70, 655, 200, 675), relative=0)
        c.showPage()
    c.save()


def corpus(f):
    n = 1 + (f * 7) % pages
    sizes = [letter, A4, landscape(letter)]
    c = canvas.Canvas(os.path.join(folder, "in%04d.pdf" % f))
    for p in range(n):
        c.setPageSize(sizes[(f + p) % 3])
        c.bookmarkPage("p%d" % p)
        if p % 4 == 0:
            c.addOutlineEntry("Report %d, chapter %d" % (f, p // 4 + 1), "p%d" % p, level=0,
                              closed=(f + p) % 2 == 0)
        if p % 2 == 0:
            c.addOutlineEntry("Section %d.%d" % (p // 4 + 1, p % 4 // 2 + 1), "p%d" % p, level=1)
        c.addOutlineEntry("Page %d" % (p + 1), "p%d" % p, level=2)
        c.drawString(72, 500, "F%d-%d" % (f, p + 1))
        c.drawString(72, 470, "Next page")
        c.linkRect("", "p%d" % ((p + 1) % n), (70, 465, 200, 485), relative=0)
        c.drawString(72, 440, "Further on")
        c.linkRect("", "p%d" % ((p + n // 2) % n), (70, 435, 200, 455), relative=0)
        c.drawString(72, 410, "Web")
        c.linkURL("https://example.org/reports/%d/page-%d" % (f, p + 1), (70, 405, 200, 425), relative=0)
        c.showPage()
    c.save()


for f in range(count):
    (corpus if varied else plain)(f)
