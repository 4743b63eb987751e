#!/usr/bin/python3
"""Writes the portfolio template shipped beside the plug-in module: one cover
page and a /Collection dictionary, so that viewers show the attached files as
a portfolio. Run: scripts/make-portfolio-template.py plugin/resources/Portfolio.pdf"""
import sys

lines = [
    "BT /F1 24 Tf 72 700 Td (PDF Portfolio) Tj ET",
    "BT /F1 12 Tf 72 670 Td (The files of this portfolio are attached to this document.) Tj ET",
    "BT /F1 12 Tf 72 652 Td (Open the attachments panel of your viewer to see them.) Tj ET",
]
content = "\n".join(lines).encode("latin-1")
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /View /D >> /PageMode /UseAttachments >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Title (PDF Portfolio) /Producer (Folinar) >>",
]
out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
with open(sys.argv[1], "wb") as f:
    f.write(out)
