#!/bin/bash
# Opening small files whose cross-reference claims 6,500,000 objects, in
# each place a cross-reference can make the claim (a classic table, a
# cross-reference stream's /Index, a table reached through /Prev, the 19.5
# KB stream of free entries of amplifier_fixtures.py), beside a sound file
# of the same size: the host program's open should cost about what the
# sound file's does (a few MB, well under a second), not the claimed
# table's length (about 45 bytes an entry: 290 MB). qpdf --check and mutool
# info read the same files for comparison. Times are wall-clock seconds of
# whole runs (start-up included), memory the peak resident size in
# kilobytes; a run stopped at 60 s shows its time as "60+". Not part of the
# tests.
#
#   bash bench/claimed-objects.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup claimed-objects "${1:-}"
FIXTURES="$HERE/../tests/fixtures"

/usr/bin/python3 "$FIXTURES/damaged_open_fixtures.py" "$WORK" claims-table.pdf claims-index.pdf claims-prev.pdf
/usr/bin/python3 "$FIXTURES/amplifier_fixtures.py" size "$WORK/claims-free.pdf" 6500000
/usr/bin/python3 "$FIXTURES/amplifier_fixtures.py" size "$WORK/sound.pdf" 8

printf '%-18s %9s %9s %9s %9s %9s %9s\n' "file" "folinar s" "KB" "qpdf s" "KB" "mutool s" "KB"
for name in sound claims-table claims-index claims-prev claims-free; do
  file="$WORK/$name.pdf"
  read -r ft fm <<<"$(limited 60 "${PIN[@]}" "$FOLINAR" --open "$file" --quit)"
  read -r qt qm <<<"$(limited 60 "${PIN[@]}" qpdf --check "$file")"
  read -r mt mm <<<"$(limited 60 "${PIN[@]}" mutool info "$file")"
  printf '%-18s %9s %9s %9s %9s %9s %9s\n' "$name" "$ft" "$fm" "$qt" "$qm" "$mt" "$mm"
done
