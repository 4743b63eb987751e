#!/bin/bash
# Files that ask for much work in few bytes, at 2,000 and at 20,000: the
# cost should grow with the count (ten times the count, about ten times the
# time, the memory about the same), never with its square.
#   - control check: a merge control file of N lines naming missing files
#     (the check stops at the first one: the time is the program's start);
#   - control jobs: a control file of N jobs merging one small PDF, each
#     into an output of its own, run by the command mode (memory holds the
#     checked jobs, about 450 bytes each with their input and output
#     paths, and one merge job at a time: it grows with the count, by about
#     23 MB at 20,000);
#   - one stream, N names: a portfolio whose N names all lead to one stream
#     of 1 MB, listed and extracted by the menu item (one digest for the
#     stream; the files written stop at the input's budget).
# Times are wall-clock seconds of whole runs (start-up included); memory is
# the peak resident size in kilobytes. Not part of the tests.
#
#   bash bench/amplification.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup amplification "${1:-}"
FIXTURES="$HERE/../tests/fixtures/amplifier_fixtures.py"

/usr/bin/python3 - "$WORK/in.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.drawString(72, 700, "one page")
c.showPage()
c.save()
PY

command_mode() {
  FOLINAR_BAT_ENABLE=1 FOLINAR_MODE=MergeControlFile FOLINAR_CONFIG_FILE="$1" \
    FOLINAR_LOG_FILE="$WORK/run.log" "$FOLINAR" || true
}
extract() {
  rm -rf "$2" && mkdir -p "$2"
  cat > "$WORK/answers.json" <<JSON
{ "files": [ [ "$1" ] ], "folders": [ "$2" ], "messages": [ "IDNO" ] }
JSON
  "$FOLINAR" --menu CRVT:AutoExtractPackage --answers "$WORK/answers.json" --quit || true
}
export -f command_mode extract
export FOLINAR WORK

printf '%-32s %9s %11s\n' "job" "seconds" "peak KB"
for n in 2000 20000; do
  awk -v n="$n" -v dir="$WORK" 'BEGIN { print "inputfolder=" dir; for (i = 0; i < n; i++) print "missing" i ".pdf" }' \
    > "$WORK/missing-$n.txt"
  read -r t m <<<"$(measure bash -c 'command_mode "$0"' "$WORK/missing-$n.txt")"
  printf '%-32s %9s %11s\n' "control check, $n missing" "$t" "$m"
done
for n in 2000 20000; do
  rm -rf "$WORK/out" && mkdir -p "$WORK/out"
  awk -v n="$n" -v dir="$WORK" 'BEGIN { print "inputfolder=" dir; print "outputfolder=" dir "/out"; print "report=no";
                                        for (i = 0; i < n; i++) printf ">o%06d.pdf,in.pdf\n", i }' > "$WORK/jobs-$n.txt"
  read -r t m <<<"$(measure bash -c 'command_mode "$0"' "$WORK/jobs-$n.txt")"
  printf '%-32s %9s %11s\n' "control jobs, $n" "$t" "$m"
done
rm -rf "$WORK/out"
for n in 2000 20000; do
  /usr/bin/python3 "$FIXTURES" names "$WORK/names-$n.pdf" "$n" $((1 << 20))
  read -r t m <<<"$(measure bash -c 'extract "$0" "$1"' "$WORK/names-$n.pdf" "$WORK/extracted")"
  printf '%-32s %9s %11s\n' "one stream, $n names" "$t" "$m"
done
