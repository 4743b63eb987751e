#!/bin/bash
# Renaming PDF files by the text in an area at the top of page 1, as a user
# runs it: the host program's menu item (`folinar --menu
# CRVT:FolinarAutoRename --answers FILE`) with the settings file naming each
# file after that area, the input folder picked, the review grid filled
# and confirmed with "Rename". Against a shell loop of `pdftotext -f 1 -l 1
# -x -y -W -H` over the same area and `mv` per file, on the same files, in
# one run; 1,000 and 5,000 reportlab files, to see the time per file stay
# flat. Times are wall-clock seconds of whole runs (start-up included);
# memory is the peak resident size. Not part of the tests.
#
#   bash bench/rename.sh [BUILD_DIR] [COUNTS...]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../build}" && pwd)"
shift || true
COUNTS=("${@:-1000 5000}")
read -r -a COUNTS <<<"${COUNTS[*]}"
cmake --build "$BUILD" --target folinar FolinarModule -j3 >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/folinar-rename-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home"
mkdir -p "$XDG_CONFIG_HOME/Corvantis/Folinar" "$HOME"

# The area, in points from the page's top-left corner: the customer line
# each file carries at the top of page 1 (drawn 32 points below the top).
LEFT=60 TOP=20 WIDTH=240 HEIGHT=20
cat > "$XDG_CONFIG_HOME/Corvantis/Folinar/AutoRenameFiles.cfg" <<JSON
{ "FolinarCabinet": 1,
  "entries": {
    "NamePart0": { "cab": {
      "FileConstructionMode": { "int": 4 }, "PageNumber": { "int": 0 },
      "PageRectLeft": { "double": $LEFT }, "PageRectTop": { "double": $TOP },
      "PageRectRight": { "double": $((LEFT + WIDTH)) }, "PageRectBottom": { "double": $((TOP + HEIGHT)) } } },
    "MaxFilename": { "int": 120 } } }
JSON

# make FOLDER COUNT: reportlab files of two pages; page 1 says the customer
# at the top and some text below it.
make() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import os, sys
from reportlab.pdfgen import canvas
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, exist_ok=True)
for i in range(count):
    c = canvas.Canvas(os.path.join(folder, "scan%05d.pdf" % i), pagesize=(612, 792))
    c.drawString(72, 760, "ACME-%05d" % i)
    for line in range(20):
        c.drawString(72, 700 - 14 * line, "Line %d of the letter to customer %d" % (line, i))
    c.showPage()
    c.drawString(72, 700, "Second page")
    c.showPage()
    c.save()
PY
}

measure() {
  /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
perfile() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f", 1000 * s / n }'; }

shell_loop() {
  local folder="$1" f name
  for f in "$folder"/*.pdf; do
    name="$(pdftotext -f 1 -l 1 -x "$LEFT" -y "$TOP" -W "$WIDTH" -H "$HEIGHT" "$f" - | tr -d '\f' | head -n 1)"
    name="${name#"${name%%[![:space:]]*}"}"
    name="${name%"${name##*[![:space:]]}"}"
    [ -n "$name" ] && mv -n -- "$f" "$folder/$name.pdf"
  done
}
export -f shell_loop
export LEFT TOP WIDTH HEIGHT

# Each run checks that every file got its customer's name and none was lost.
check() {
  local folder="$1" count="$2" made
  made=$(find "$folder" -name 'ACME-*.pdf' | wc -l)
  [ "$made" -eq "$count" ] || { echo "$folder: $made of $count files renamed" >&2; exit 1; }
  [ "$(find "$folder" -name '*.pdf' | wc -l)" -eq "$count" ] || { echo "$folder: files lost or left" >&2; exit 1; }
  [ -f "$folder/ACME-$(printf %05d $((count - 1))).pdf" ] || { echo "$folder: last name missing" >&2; exit 1; }
}

printf '%-6s %10s %10s %8s %12s %12s %12s %10s\n' files folinar shell ratio "ms/file fol" "ms/file sh" "MB folinar" "MB shell"
declare -A PER
for n in "${COUNTS[@]}"; do
  make "$WORK/f$n" "$n"
  cp -r "$WORK/f$n" "$WORK/s$n"
  cat > "$WORK/answers$n.json" <<JSON
{ "dialogs": [
    { "dialog": "IDD_AUTO_RENAME", "actions": [ { "click": "IDOK" } ] },
    { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FOLDER" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SPREADSHEET", "actions": [ { "click": "IDOK" } ] } ],
  "folders": [ "$WORK/f$n" ],
  "messages": [ { "answer": "IDNO", "contains": "have been renamed" } ] }
JSON
  read -r tf mf <<<"$(measure "$BUILD/bin/folinar" --menu CRVT:FolinarAutoRename --answers "$WORK/answers$n.json" --quit)"
  read -r ts ms <<<"$(measure bash -c 'shell_loop "$0"' "$WORK/s$n")"
  check "$WORK/f$n" "$n"
  check "$WORK/s$n" "$n"
  PER[$n]="$(perfile "$tf" "$n")"
  printf '%-6s %10s %10s %8s %12s %12s %12d %10d\n' "$n" "$tf" "$ts" "$(ratio "$tf" "$ts")" "${PER[$n]}" \
    "$(perfile "$ts" "$n")" $((mf / 1024)) $((ms / 1024))
  rm -rf "$WORK/f$n" "$WORK/s$n"
done
if [ "${#COUNTS[@]}" -ge 2 ]; then
  first="${COUNTS[0]}" last="${COUNTS[${#COUNTS[@]} - 1]}"
  growth="$(ratio "${PER[$last]}" "${PER[$first]}")"
  echo "time per file, $last against $first files: x$growth (flat within 1.5)"
  awk -v g="$growth" 'BEGIN { exit !(g <= 1.5) }' || { echo "time per file grows" >&2; exit 1; }
fi
