#!/bin/bash
# Split and merge of 2,000 pages as a user runs them, through the host
# program's menu items (`folinar --menu ... --answers FILE`), against qpdf
# and mutool on the same inputs, in one run. Times are wall-clock seconds
# of whole runs (start-up included); memory is the peak resident size.
#   - split: one 2,000-page document with an outline, every 10 pages
#     (200 outputs); qpdf --split-pages=10, and mutool merge once per range
#     (mutool has no split of its own, so it pays 200 start-ups);
#   - merge: 200 documents of 10 pages into one; qpdf --empty --pages and
#     mutool merge.
# Not part of the tests.
#
#   bash bench/menu.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup menu "${1:-}"

/usr/bin/python3 "$HERE/make_merge_inputs.py" "$WORK/in" 200 10
/usr/bin/python3 "$HERE/make_merge_inputs.py" "$WORK/big" 1 2000
BIG="$WORK/big/in0000.pdf"
FILES=("$WORK"/in/in*.pdf)

# The split, answered as a person would: pages each 10, output folder.
mkdir -p "$WORK/split-folinar" "$WORK/split-qpdf" "$WORK/split-mutool"
cat > "$WORK/split.json" <<JSON
{ "dialogs": [
    { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
        { "set": "IDC_SS_PAGES_EACH", "text": "10" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
    { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
  "folders": [ "$WORK/split-folinar" ] }
JSON
split_mutool() {
  for ((first = 1; first <= 2000; first += 10)); do
    mutool merge -o "$1/part$first.pdf" "$BIG" "$first-$((first + 9))"
  done
}
read -r sf mf <<<"$(measure "$FOLINAR" --open "$BIG" --menu CRVT:Folinar --answers "$WORK/split.json" --quit)"
read -r sq mq <<<"$(measure qpdf --split-pages=10 "$BIG" "$WORK/split-qpdf/part.pdf")"
export -f split_mutool; export BIG
read -r sm mm <<<"$(measure bash -c 'split_mutool "$0"' "$WORK/split-mutool")"
made=$(ls "$WORK/split-folinar"/*.pdf | wc -l)
[ "$made" -eq 200 ] || { echo "split made $made files, not 200" >&2; exit 1; }
for f in "$WORK/split-folinar"/*.pdf; do
  [ "$(pages "$f")" -eq 10 ] || { echo "$f has $(pages "$f") pages, not 10" >&2; exit 1; }
done
qpdf --check "$(ls "$WORK/split-folinar"/*.pdf | first_line)" >/dev/null

# The merge: the 200 files added at once, saved to a file, not opened.
OUT="$WORK/merged-folinar.pdf"
{
  printf '{ "files": [ ['
  sep=""
  for f in "${FILES[@]}"; do printf '%s"%s"' "$sep" "$f"; sep=", "; done
  printf '] ],\n  "dialogs": [ { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [ { "click": "IDC_MD_ADD_FILES" },\n'
  printf '      { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": "%s" },\n' "$OUT"
  printf '      { "click": "IDOK" } ] } ] }\n'
} > "$WORK/merge.json"
read -r gf nf <<<"$(measure "$FOLINAR" --menu CRVT:AutoMerge --answers "$WORK/merge.json" --quit)"
read -r gq nq <<<"$(measure qpdf --empty --pages "${FILES[@]}" -- "$WORK/merged-qpdf.pdf")"
read -r gm nm <<<"$(measure mutool merge -o "$WORK/merged-mutool.pdf" "${FILES[@]}")"
[ "$(pages "$OUT")" -eq 2000 ] || { echo "merge made $(pages "$OUT") pages, not 2000" >&2; exit 1; }
qpdf --check "$OUT" >/dev/null

printf '%-6s %10s %10s %10s %12s %12s %12s %12s\n' task folinar qpdf mutool "vs qpdf" "vs mutool" "MB folinar" "MB qpdf"
printf '%-6s %10s %10s %10s %12s %12s %12d %12d\n' split "$sf" "$sq" "$sm" "$(ratio "$sf" "$sq")" "$(ratio "$sf" "$sm")" \
  $((mf / 1024)) $((mq / 1024))
printf '%-6s %10s %10s %10s %12s %12s %12d %12d\n' merge "$gf" "$gq" "$gm" "$(ratio "$gf" "$gq")" "$(ratio "$gf" "$gm")" \
  $((nf / 1024)) $((nq / 1024))
