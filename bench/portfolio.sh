#!/bin/bash
# Portfolio extraction as a user runs it, through the host program's menu
# item (`folinar --menu CRVT:AutoExtractPackage --answers FILE`, the menu's
# own options: extraction into the output folder, digests of every file,
# report, listings and cover page), against poppler's `pdfdetach -saveall`
# followed by `md5sum` of what it wrote, in one run. Times are wall-clock
# seconds of whole runs (start-up included); memory is the peak resident
# size in kilobytes.
#   - many: 2,000 files of 1 KB to 20 MB (sizes evenly spaced on a log
#     scale, about 4 GB in all);
#   - zip: one 10,000-entry zip archive, extracted and unpacked, against
#     pdfdetach then `unzip -q`;
#   - memory: 5 files of 2 MB against 5 files of 200 MB: the peak should
#     not follow the size of the files.
# Not part of the tests.
#
#   bash bench/portfolio.sh [BUILD_DIR]
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
bench_setup portfolio "${1:-}"

# Extracts the portfolio with the menu item into $2.
extract() {
  mkdir -p "$2"
  cat > "$WORK/answers.json" <<JSON
{ "files": [ [ "$1" ] ], "folders": [ "$2" ], "messages": [ "IDNO" ] }
JSON
  "$FOLINAR" --menu CRVT:AutoExtractPackage --answers "$WORK/answers.json" --quit
}
detach_md5() { mkdir -p "$2" && pdfdetach -saveall -o "$2" "$1" && md5sum "$2"/* >/dev/null; }
detach_unzip() { mkdir -p "$2" && pdfdetach -saveall -o "$2" "$1" && (cd "$2" && unzip -q ./*.zip); }
export -f extract detach_md5 detach_unzip
export FOLINAR WORK

# Same bytes as pdfdetach, or the run does not count.
same_files() {
  (cd "$1" && find . -maxdepth 1 -name 'file*.bin' -type f -print0 | sort -z | xargs -0 md5sum) > "$WORK/a.md5"
  (cd "$2" && find . -maxdepth 1 -name 'file*.bin' -type f -print0 | sort -z | xargs -0 md5sum) > "$WORK/b.md5"
  cmp -s "$WORK/a.md5" "$WORK/b.md5" || { echo "extracted files differ from pdfdetach's" >&2; exit 1; }
}

echo "making inputs..."
/usr/bin/python3 "$HERE/make_portfolio.py" "$WORK/many.pdf" 2000 1024 $((20 * 1024 * 1024))
/usr/bin/python3 -c "
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(10000): z.writestr('d%02d/entry%05d.txt' % (i % 100, i), 'entry %d\n' % i * 8)
" "$WORK/entries.zip"
/usr/bin/python3 "$HERE/make_portfolio.py" "$WORK/zip.pdf" 1 1 1 "$WORK/entries.zip"
/usr/bin/python3 "$HERE/make_portfolio.py" "$WORK/small5.pdf" 5 $((2 * 1024 * 1024)) $((2 * 1024 * 1024))
/usr/bin/python3 "$HERE/make_portfolio.py" "$WORK/large5.pdf" 5 $((200 * 1024 * 1024)) $((200 * 1024 * 1024))

printf '%-34s %9s %9s %7s %11s %11s\n' "job" "folinar s" "other s" "ratio" "folinar KB" "other KB"
read -r tf mf <<<"$(measure bash -c 'extract "$0" "$1"' "$WORK/many.pdf" "$WORK/many-folinar")"
read -r to mo <<<"$(measure bash -c 'detach_md5 "$0" "$1"' "$WORK/many.pdf" "$WORK/many-detach")"
same_files "$WORK/many-folinar" "$WORK/many-detach"
printf '%-34s %9s %9s %7s %11s %11s\n' "2,000 files vs pdfdetach+md5sum" "$tf" "$to" "$(ratio "$tf" "$to")" "$mf" "$mo"
rm -rf "$WORK/many-folinar" "$WORK/many-detach"

read -r tf mf <<<"$(measure bash -c 'extract "$0" "$1"' "$WORK/zip.pdf" "$WORK/zip-folinar")"
read -r to mo <<<"$(measure bash -c 'detach_unzip "$0" "$1"' "$WORK/zip.pdf" "$WORK/zip-detach")"
made=$(find "$WORK/zip-folinar" -name 'entry*.txt' | wc -l)
[ "$made" -eq 10000 ] || { echo "the zip gave $made files, not 10000" >&2; exit 1; }
printf '%-34s %9s %9s %7s %11s %11s\n' "10,000-entry zip vs unzip -q" "$tf" "$to" "$(ratio "$tf" "$to")" "$mf" "$mo"

read -r ts ms <<<"$(measure bash -c 'extract "$0" "$1"' "$WORK/small5.pdf" "$WORK/small5")"
read -r tl ml <<<"$(measure bash -c 'extract "$0" "$1"' "$WORK/large5.pdf" "$WORK/large5")"
printf '%-34s %9s %9s %7s %11s %11s\n' "5 x 2 MB vs 5 x 200 MB (folinar)" "$ts" "$tl" "$(ratio "$tl" "$ts")" "$ms" "$ml"
