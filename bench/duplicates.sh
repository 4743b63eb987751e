#!/bin/bash
# The duplicate-page search as a user runs it: `folinar --open FILE --menu
# CRVT:FolinarDeleteDuplicatePages --answers FILE` on reportlab form pages
# of one text length with planted exact copies, copies one word apart and
# blank pages (bench/make_duplicate_forms.py), by text with presets 1 and 5
# and by appearance at 0.9; against pdftotext (text) and pdftoppm -r 7.2
# -gray (appearance) on the same file, in one run. The review is cancelled,
# so nothing is deleted; the pages found are read from the report the run
# writes beside the file and checked against the planted ones. Times are
# wall-clock seconds of whole runs (start-up included); memory is the peak
# resident size. Not part of the tests.
#
#   bash bench/duplicates.sh [BUILD_DIR] [PAGES...]   (default 2000 20000)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../build}" && pwd)"
shift || true
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(2000 20000)
cmake --build "$BUILD" --target folinar FolinarModule -j3 >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/folinar-duplicates-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# Runs a command, prints "seconds kilobytes".
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
perpage() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.3f", 1000 * a / n }'; }

# The pairs (earlier page, duplicate page) a report lists, 1-based, against
# the planted ones: "exact" (every one, nothing else) or "contains" (the
# planted ones among others, as coarse renderings may join more pages).
check_report() {
  /usr/bin/python3 - "$@" <<'PY'
import re, sys
from html.parser import HTMLParser
report, pages, near, how = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", sys.argv[4]
class P(HTMLParser):
    text = []
    def handle_data(self, d):
        self.text.append(d)
p = P(convert_charrefs=True)
p.feed(open(report, encoding="utf-8-sig").read())
got = set()
for m in re.finditer(r"Page (\d+)(?: \(Duplicate of page (\d+)\)|, similar \(\d+%\) to page (\d+))", " ".join(p.text)):
    got.add((int(m.group(2) or m.group(3)), int(m.group(1))))
want = set()
for b in range(0, (pages + 49) // 50):
    if b * 50 + 10 < pages: want.add((b * 50 + 1, b * 50 + 11))
    if near and b * 50 + 20 < pages: want.add((b * 50 + 1, b * 50 + 21))
    if b > 0 and b * 50 + 30 < pages: want.add((31, b * 50 + 31))
ok = got == want if how == "exact" else want <= got
print("yes" if ok else "NO (%d listed, %d planted, %d planted missing)" % (len(got), len(want), len(want - got)))
PY
}

printf '%-8s %-22s %9s %9s %8s %9s  %s\n' pages job seconds ms/page ratio "peak MB" "planted found"
for PAGES in "${SIZES[@]}"; do
  IN="$WORK/forms-$PAGES.pdf"
  /usr/bin/python3 "$HERE/make_duplicate_forms.py" "$IN" "$PAGES"
  read -r tt mt <<<"$(measure pdftotext "$IN" "$WORK/out.txt")"
  read -r tp mp <<<"$(measure pdftoppm -r 7.2 -gray "$IN" "$WORK/ppm")"
  rm -f "$WORK"/ppm*
  printf '%-8s %-22s %9s %9s %8s %9d\n' "$PAGES" pdftotext "$tt" "$(perpage "$tt" "$PAGES")" 1.00 $((mt / 1024))
  printf '%-8s %-22s %9s %9s %8s %9d\n' "$PAGES" "pdftoppm -r 7.2 -gray" "$tp" "$(perpage "$tp" "$PAGES")" 1.00 \
    $((mp / 1024))
  # job name, settings-dialog actions, whether near copies count, the tool
  # it is measured against, how the found pages must match.
  while IFS='|' read -r name actions near against how; do
    RUN="$WORK/run"
    rm -rf "$RUN"
    mkdir -p "$RUN/config" "$RUN/home"
    cp "$IN" "$RUN/in.pdf"
    cat > "$RUN/answers.json" <<JSON
{ "dialogs": [
    { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ $actions, { "check": 1488 }, { "click": "IDOK" } ] },
    { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] }
JSON
    read -r t m <<<"$(XDG_CONFIG_HOME="$RUN/config" HOME="$RUN/home" measure "$BUILD/bin/folinar" --open "$RUN/in.pdf" \
      --menu CRVT:FolinarDeleteDuplicatePages --answers "$RUN/answers.json" --quit)"
    cmp -s "$IN" "$RUN/in.pdf" || { echo "the $name run changed its input" >&2; exit 1; }
    found="$(check_report "$RUN/in.pdf.duplicatepages.htm" "$PAGES" "$near" "$how")"
    base=$tt
    [ "$against" = ppm ] && base=$tp
    printf '%-8s %-22s %9s %9s %8s %9d  %s\n' "$PAGES" "$name" "$t" "$(perpage "$t" "$PAGES")" "$(ratio "$t" "$base")" \
      $((m / 1024)) "$found"
  done <<'JOBS'
text, preset 1|{ "check": 2090 }, { "select": 1402, "text": "Scanned Paper Document: Medium Quality" }|1|text|exact
text, preset 5|{ "check": 2090 }, { "select": 1402, "text": "Exact match (with text order)" }|0|text|exact
appearance at 0.9|{ "check": 2091 }|0|ppm|contains
JOBS
  echo "$PAGES pages: input $(( $(stat -c %s "$IN") / 1048576 )) MB; memory goal at most $(( 64 + $(stat -c %s "$IN") / 1048576 )) MB"
done
