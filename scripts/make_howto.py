#!/usr/bin/env python3
"""Writes a how-to page from the manual's sections of one class ("split" or
"merge"): the manual's head and style, a title, then those sections in
order. Usage: make_howto.py MANUAL CLASS TITLE OUT.html"""
import re
import sys


def main(manual, kind, title, out):
    text = open(manual, encoding="utf-8").read()
    head = text[: text.index("<body>")]
    sections = re.findall(r'<section id="\w+" class="%s">.*?</section>' % re.escape(kind), text, re.S)
    if not sections:
        sys.stderr.write("no sections of class %s in %s\n" % (kind, manual))
        return 1
    # Links to sections that are not in this page lead nowhere: keep the text.
    body = re.sub(r'<a href="#\w+">(.*?)</a>', r"\1", "\n".join(sections), flags=re.S)
    head = re.sub(r"<title>.*?</title>", "<title>%s</title>" % title, head)
    with open(out, "w", encoding="utf-8") as f:
        f.write(head + "<body>\n<h1>%s</h1>\n%s\n</body>\n</html>\n" % (title, body))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
