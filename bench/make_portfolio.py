"""Portfolios for the extraction benchmark, written as raw PDF objects.

Usage: make_portfolio.py OUT.pdf COUNT MIN_BYTES MAX_BYTES [ZIP]
  A one-page document whose EmbeddedFiles tree holds COUNT files of random
  bytes, their sizes spaced evenly on a log scale from MIN_BYTES to
  MAX_BYTES (shuffled with a fixed seed), streams stored as they are.
  With ZIP, the one file held is that archive instead.
Streams are written in blocks, so making a large file takes little memory.
"""
import math
import os
import random
import sys


def sizes(count, low, high):
    if count == 1:
        return [high]
    out = [int(round(math.exp(math.log(low) + (math.log(high) - math.log(low)) * i / (count - 1))))
           for i in range(count)]
    random.Random(7).shuffle(out)
    return out


def main():
    path, count, low, high = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    archive = sys.argv[5] if len(sys.argv) > 5 else None
    rng = random.Random(11)
    offsets = {}
    with open(path, "wb") as f:
        def obj(num, body):
            offsets[num] = f.tell()
            f.write(b"%d 0 obj\n" % num + body + b"\nendobj\n")

        f.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        files = [(os.path.basename(archive), os.path.getsize(archive))] if archive else \
            [("file%05d.bin" % i, n) for i, n in enumerate(sizes(count, low, high))]
        first = 10
        names = []
        for i, (name, n) in enumerate(files):
            spec, stream = first + 2 * i, first + 2 * i + 1
            names.append(b"(%s) %d 0 R" % (name.encode(), spec))
            obj(spec, b"<< /Type /Filespec /F (%s) /UF (%s) /EF << /F %d 0 R >> >>" % (name.encode(), name.encode(), stream))
            offsets[stream] = f.tell()
            f.write(b"%d 0 obj\n<< /Type /EmbeddedFile /Length %d /Params << /Size %d >> >>\nstream\n" % (stream, n, n))
            if archive:
                with open(archive, "rb") as a:
                    while True:
                        block = a.read(1 << 20)
                        if not block:
                            break
                        f.write(block)
            else:
                left = n
                while left:
                    block = min(left, 1 << 20)
                    f.write(rng.randbytes(block))
                    left -= block
            f.write(b"\nendstream\nendobj\n")
        obj(1, b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 3 0 R >> >>")
        obj(2, b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>")
        obj(3, b"<< /Names [" + b" ".join(names) + b"] >>")
        content = b"BT /F1 24 Tf 72 720 Td (Portfolio) Tj ET"
        obj(4, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
               b"/Contents 5 0 R >>")
        obj(5, b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        obj(6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        size = max(offsets) + 1
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for num in range(1, size):
            if num in offsets:
                f.write(b"%010d 00000 n \n" % offsets[num])
            else:
                f.write(b"0000000000 65535 f \n")
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))


if __name__ == "__main__":
    main()
