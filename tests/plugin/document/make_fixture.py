# Writes a small PDF by hand: mixed page sizes, a rotated page with a crop
# box away from the origin, Unicode information, XMP, named destinations in
# both key forms, an open action, form fields and a self-referring object.
import sys

def utf16(s):
    return b"<FEFF" + s.encode("utf-16-be").hex().upper().encode() + b">"

objs = {}
objs[1] = b"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> /OpenAction [3 0 R /Fit] /Lang (en-GB) /Metadata 12 0 R /AcroForm << /Fields [13 0 R] >> /Self 16 0 R >>"
objs[2] = b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] >>"
objs[3] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>"
objs[4] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /CropBox [50 60 400 700] /Rotate 90 /Contents 6 0 R >>"
objs[5] = b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"
content = b"BT /F1 12 Tf 72 72 Td (Hello) Tj ET"
objs[6] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
objs[10] = b"<< /Kids [11 0 R] >>"
objs[11] = (b"<< /Limits [(Chap1) " + utf16("\u00dcn\u00ef") + b"] /Names [(Chap1) [4 0 R /XYZ 10 700 0] (Nul) null "
            + utf16("\u00dcn\u00ef") + b" << /D [3 0 R /Fit] >>] >>")
xmp = b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/></x:xmpmeta><?xpacket end="w"?>'
objs[12] = b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xmp) + xmp + b"\nendstream"
objs[13] = b"<< /T (grp) /FT /Tx /Kids [14 0 R 15 0 R] /TU (Group tip) >>"
objs[14] = b"<< /T (a) /Parent 13 0 R /V (alpha) /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R /MaxLen 8 >>"
objs[15] = b"<< /T " + utf16("\u0431") + b" /Parent 13 0 R /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R /DV (d) >>"
objs[16] = b"<< /Me 16 0 R /Count 5 /Name /N#20x /S (abc) /F 1.5 >>"
objs[17] = b"<< /Title " + utf16("\u0416\u65e5\u672c") + b" /Author (Ann) /Creator (hand) >>"

out = bytearray(b"%PDF-1.6\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for n in sorted(objs):
    offsets[n] = len(out)
    out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
size = max(objs) + 1
xref = len(out)
out += b"xref\n0 %d\n" % size
out += b"0000000000 65535 f \n"
for n in range(1, size):
    if n in offsets:
        out += b"%010d 00000 n \n" % offsets[n]
    else:
        out += b"0000000000 65535 f \n"
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 17 0 R /ID [<0AB0FF> <0AB0FF>] >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(sys.argv[1], "wb").write(out)
