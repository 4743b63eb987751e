#!/usr/bin/python3
"""Decodes the barcodes in page images with zxing-cpp (a reader we did not
write) and prints one JSON object per image: its file name and, for the
symbol found, the format and the text as code points."""
import json
import sys

import zxingcpp
from PIL import Image

for name in sys.argv[1:]:
    image = Image.open(name).convert("L")
    found = []
    # One symbol a page; the reader's many-symbol search trips an assertion
    # of its own on some linear symbols.
    result = zxingcpp.read_barcode(image)
    if result and result.valid:
        found.append({"format": str(result.format).split(".")[-1], "text": [ord(c) for c in result.text]})
    print(json.dumps({"file": name, "symbols": found}))
