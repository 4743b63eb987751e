#!/bin/bash
# Side-by-side benchmark of the jobs the host program can run so far,
# against PDF tools we did not write, on a generated document of many
# pages. Prints wall time and peak memory per tool, and the ratios to
# folinar. Not part of the tests.
#
#   bash bench/run.sh [BUILD_DIR] [PAGES]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
PAGES="${2:-5000}"
FOLINAR="$BUILD/bin/folinar"
[ -x "$FOLINAR" ] || { echo "bench: build first ($FOLINAR is missing)" >&2; exit 2; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config"

echo "Making a $PAGES-page document with reportlab..."
/usr/bin/python3 - "$WORK/big.pdf" "$PAGES" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for i in range(int(sys.argv[2])):
    c.bookmarkPage("p%d" % i)
    if i % 10 == 0:
        c.addOutlineEntry("Section %d" % (i // 10 + 1), "p%d" % i, level=0)
    c.drawString(72, 720, "Page %d" % (i + 1))
    c.drawString(72, 700, "Invoice INV-%06d" % i)
    c.showPage()
c.save()
PY

# measure NAME COMMAND...: best of three runs, wall seconds and peak KiB.
declare -A WALL MEM
measure() {
  local name="$1"; shift
  local best_wall="" best_mem=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$WORK/t" "$@" >/dev/null 2>&1 || { echo "bench: $name failed" >&2; return; }
    read -r w m < "$WORK/t"
    if [ -z "$best_wall" ] || awk "BEGIN{exit !($w < $best_wall)}"; then best_wall=$w; best_mem=$m; fi
  done
  WALL[$name]=$best_wall; MEM[$name]=$best_mem
}

echo "Open and count pages:"
measure folinar "$FOLINAR" --open "$WORK/big.pdf" --quit
measure qpdf qpdf --show-npages "$WORK/big.pdf"
measure mutool mutool info "$WORK/big.pdf"
measure pdfinfo pdfinfo "$WORK/big.pdf"
printf "%-10s %10s %12s %10s\n" tool seconds "peak KiB" "x folinar"
for t in folinar qpdf mutool pdfinfo; do
  [ -n "${WALL[$t]:-}" ] || continue
  ratio=$(awk "BEGIN{ f=${WALL[folinar]}; printf \"%.2f\", (f>0 ? ${WALL[$t]}/f : 0) }")
  printf "%-10s %10s %12s %10s\n" "$t" "${WALL[$t]}" "${MEM[$t]}" "$ratio"
done
