#!/bin/bash
# Blank-page detection as a user runs it, through the host program's menu
# item (`folinar --menu CRVT:FolinarDeleteBlankPages --answers FILE`), on
# 2,000 and 20,000 text pages, beside `pdftoppm -r 9 -gray` drawing the same
# pages (about the same pixel count as the blank test's one-eighth scale),
# in one run. The detection time is the menu run less a run that only opens
# and closes the document; pages per second and the time per page of both
# sizes show whether the scan stays linear. Peak memory from /usr/bin/time.
# Not part of the tests.
#
#   bash bench/blank.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup blank "${1:-}"

make_pages() { /usr/bin/python3 "$HERE/make_text_pages.py" "$1" "$2"; }

# The settings dialog confirmed as it opens (all pages, level 10); the text
# pages hold no blank page, so the run ends with the "none found" alert.
cat > "$WORK/blank.json" <<JSON
{ "dialogs": [ { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDOK" } ] } ] }
JSON

calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }

printf '%7s %9s %9s %9s %10s %11s %9s %10s %10s\n' pages open menu detect "pages/s" "ms/page" pdftoppm "vs ppm" "MB menu"
declare -A PER
for n in 2000 20000; do
  make_pages "$WORK/in$n.pdf" "$n"
  read -r so mo <<<"$(measure "$FOLINAR" --open "$WORK/in$n.pdf" --quit)"
  out="$("$FOLINAR" --open "$WORK/in$n.pdf" --menu CRVT:FolinarDeleteBlankPages \
         --answers "$WORK/blank.json" --quit 2>&1)"
  grep -q "No blank pages have been found" <<<"$out" || { echo "bench: unexpected run: $out" >&2; exit 1; }
  read -r sm mm <<<"$(measure "$FOLINAR" --open "$WORK/in$n.pdf" --menu CRVT:FolinarDeleteBlankPages \
                      --answers "$WORK/blank.json" --quit)"
  read -r sp mp <<<"$(measure pdftoppm -r 9 -gray "$WORK/in$n.pdf" "$WORK/ppm$n")"
  rm -f "$WORK"/ppm"$n"*
  detect="$(calc "$sm - $so")"
  PER[$n]="$(calc "1000 * $detect / $n" 4)"
  printf '%7d %9s %9s %9s %10s %11s %9s %10s %10d\n' "$n" "$so" "$sm" "$detect" "$(calc "$n / ($detect > 0 ? $detect : 0.01)" 0)" \
    "${PER[$n]}" "$sp" "$(calc "$sm / $sp")" $((mm / 1024))
done
echo "time per page, 20,000 against 2,000 pages: $(calc "${PER[20000]} / ${PER[2000]}")"
