# Form pages of one text length with planted duplicates, for the
# duplicate-page benchmarks: every 50 pages, page 10 copies page 0, page 20
# is page 0 with another amount (one word of 66) and page 30 is blank.
#
#   python3 make_duplicate_forms.py OUT.pdf PAGES
import sys
from reportlab.pdfgen import canvas

body = ["clause%02d" % k for k in range(60)]
c = canvas.Canvas(sys.argv[1])
n = int(sys.argv[2])
for i in range(n):
    r = i % 50
    if r == 30:
        c.showPage()
        continue
    src = i - r if r in (10, 20) else i
    amount = src * 7 + (1 if r == 20 else 0)
    c.drawString(72, 760, "Record %06d Holder H%06d Amount %07d" % (src, (src * 37) % 1000000, amount))
    for line in range(6):
        c.drawString(72, 730 - 16 * line, " ".join(body[line * 10:line * 10 + 10]))
    c.showPage()
c.save()
