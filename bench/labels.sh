#!/bin/bash
# Page labels found by text search as a user runs them, through the host
# program's menu item (`folinar --menu CRVT:AutoMergeCreateLabels --menu Save
# --answers FILE`), on 2,000 and 20,000 pages whose footers carry numbers, in
# one run. The labelling time is the menu run less a run that opens, saves
# and closes the document; the time per page of both sizes shows whether the
# labelling stays linear, and the output's size against the input's whether
# the label tree is written once. `qpdf --check` times the reading of the
# result. Peak memory from /usr/bin/time. Not part of the tests.
#
#   bash bench/labels.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup labels "${1:-}"

make_pages() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for i in range(int(sys.argv[2])):
    c.drawString(72, 720, "Body text of page %d of the benchmark" % (i + 1))
    c.drawString(72, 40, "Sheet %d" % (i + 101))
    c.showPage()
c.save()
PY
}

# Regular numbers in an area along the bottom of the pages; the profile is
# loaded in the dialog, and the report offered at the end is declined.
cat > "$WORK/numbers.plabels" <<'JSON'
{ "FolinarCabinet": 1, "entries": { "FindRegularNumbers": { "bool": true }, "NumAreas": { "int": 1 },
  "Area1": { "cab": { "Left": { "double": 0 }, "Top": { "double": 700 }, "Right": { "double": 620 },
                      "Bottom": { "double": 800 } } } } }
JSON
cat > "$WORK/labels.json" <<JSON
{ "dialogs": [ { "dialog": "IDD_CREATE_PAGE_LABELS", "actions": [ { "click": 1342 }, { "click": "IDOK" } ] } ],
  "files": [ "$WORK/numbers.plabels" ],
  "messages": [ { "answer": "IDNO", "contains": "display a processing report" } ] }
JSON

calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }

printf '%7s %9s %9s %9s %10s %11s %11s %9s %10s\n' pages "open+save" menu label "ms/page" "in KiB" "out KiB" "qpdf chk" "MB menu"
declare -A PER
for n in 2000 20000; do
  make_pages "$WORK/in$n.pdf" "$n"
  cp "$WORK/in$n.pdf" "$WORK/plain$n.pdf"
  read -r so mo <<<"$(measure "$FOLINAR" --open "$WORK/plain$n.pdf" --menu Save --quit)"
  cp "$WORK/in$n.pdf" "$WORK/out$n.pdf"
  read -r sm mm <<<"$(measure "$FOLINAR" --open "$WORK/out$n.pdf" --menu CRVT:AutoMergeCreateLabels \
                      --menu Save --answers "$WORK/labels.json" --quit)"
  labels="$(qpdf --json --json-key=pagelabels "$WORK/out$n.pdf" | grep -c '"index"')"
  [ "$labels" -eq "$n" ] || { echo "bench: $labels label ranges written for $n pages" >&2; exit 1; }
  read -r sq mq <<<"$(measure qpdf --check "$WORK/out$n.pdf")"
  label="$(calc "$sm - $so")"
  PER[$n]="$(calc "1000 * $label / $n" 4)"
  printf '%7d %9s %9s %9s %10s %11d %11d %9s %10d\n' "$n" "$so" "$sm" "$label" "${PER[$n]}" \
    $(($(stat -c %s "$WORK/in$n.pdf") / 1024)) $(($(stat -c %s "$WORK/out$n.pdf") / 1024)) "$sq" $((mm / 1024))
done
echo "time per page, 20,000 against 2,000 pages: $(calc "${PER[20000]} / ${PER[2000]}")"
