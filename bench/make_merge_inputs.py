# Writes COUNT files of PAGES pages into FOLDER (in0000.pdf, ...) with
# reportlab: each page says "<file>-<page>", the outline has a chapter
# every 5 pages with one entry per page below it, and every page links to
# the next (the last one to the first) and to a web address.
#   make_merge_inputs.py FOLDER COUNT PAGES
import os, sys
from reportlab.pdfgen import canvas

folder, count, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder, exist_ok=True)
for f in range(count):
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
