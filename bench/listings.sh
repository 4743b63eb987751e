#!/bin/bash
# Opening files whose page tree lists one page object thousands of times
# (tests/fixtures/page_tree_shapes.py: a page holding 100 KB of resources
# directly listed 20,000 times, 240 KB; a small page listed 150,000 times,
# 1 MB), and deleting the one other page of the first and saving the rest:
# the host program should open the first within a couple of seconds and a
# few hundred MB at most (each listing's copy shares the page's large
# values), and refuse the second at once. qpdf --check reads the same files
# for comparison (poppler refuses both: more pages than objects). Times are
# wall-clock seconds of whole runs (start-up included), memory the peak
# resident size in kilobytes; a run stopped at 120 s shows its time as
# "120+". Not part of the tests.
#
#   bash bench/listings.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup listings "${1:-}"

/usr/bin/python3 "$HERE/../tests/fixtures/page_tree_shapes.py" "$WORK" many-20000 many-150000

echo '{ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [ { "set": "IDC_DP_PAGES", "text": "20001" },
  { "click": "IDOK" } ] } ], "files": [ "'"$WORK"'/deleted.pdf" ] }' >"$WORK/delete.json"

printf '%-26s %9s %9s %9s %9s\n' "job" "folinar s" "KB" "qpdf s" "KB"
for name in many-20000 many-150000; do
  file="$WORK/$name.pdf"
  read -r ft fm <<<"$(limited 120 "${PIN[@]}" "$FOLINAR" --open "$file" --quit)"
  read -r qt qm <<<"$(limited 120 "${PIN[@]}" qpdf --check "$file")"
  printf '%-26s %9s %9s %9s %9s\n' "open $name" "$ft" "$fm" "$qt" "$qm"
done
read -r ft fm <<<"$(limited 120 "${PIN[@]}" "$FOLINAR" --open "$WORK/many-20000.pdf" --menu CRVT:FolinarDeletePages \
  --menu SaveAs --answers "$WORK/delete.json" --quit)"
read -r qt qm <<<"$(limited 120 "${PIN[@]}" qpdf "$WORK/many-20000.pdf" --pages . 1-20000 -- "$WORK/qpdf.pdf")"
printf '%-26s %9s %9s %9s %9s\n' "delete a page, many-20000" "$ft" "$fm" "$qt" "$qm"
printf 'output bytes: folinar %s, qpdf %s\n' "$(stat -c %s "$WORK/deleted.pdf" 2>/dev/null || echo none)" \
  "$(stat -c %s "$WORK/qpdf.pdf" 2>/dev/null || echo none)"
