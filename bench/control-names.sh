#!/bin/bash
# Naming many jobs of one name: a merge control file of N lines that all
# read the same one-page in.pdf into one output folder (no overwrite), so
# job k's output is "in (k).pdf". N is 2,000 and 20,000; the time and the
# memory per job of both sizes show whether naming stays linear (a search
# for a free name from the start each time costs k probes at job k). The
# outputs are counted and their names checked. Not part of the tests.
#
#   bash bench/control-names.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup control-names "${1:-}"

/usr/bin/python3 - "$WORK/in.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.drawString(72, 720, "One page merged many times")
c.showPage()
c.save()
PY

printf '%8s %9s %10s %10s %10s\n' jobs seconds 'ms/job' 'peak KiB' outputs
for n in 2000 20000; do
  out="$WORK/out$n"
  mkdir -p "$out"
  control="$WORK/jobs$n.txt"
  { echo "report=no"; echo "inputfolder=$WORK"; echo "outputfolder=$out"
    for ((i = 0; i < n; i++)); do echo "in.pdf"; done; } >"$control"
  read -r seconds kb < <(measure env FOLINAR_BAT_ENABLE=1 FOLINAR_MODE=MergeControlFile \
    FOLINAR_CONFIG_FILE="$control" FOLINAR_LOG_FILE="$WORK/run$n.log" "$FOLINAR")
  outputs=$(find "$out" -maxdepth 1 -name '*.pdf' | wc -l)
  last="in ($((n - 1))).pdf"
  [ -f "$out/in.pdf" ] && [ -f "$out/$last" ] || echo "bench: expected in.pdf ... $last in $out" >&2
  printf '%8d %9s %10s %10s %10d\n' "$n" "$seconds" "$(ratio "$(awk -v s="$seconds" 'BEGIN { print s * 1000 }')" "$n")" \
    "$kb" "$outputs"
  rm -rf "$out"
done
