#!/bin/bash
# The reference benchmark: the jobs users wait on, run as a user runs them
# (whole processes of the host program, its menu items answered from an
# answers file), against other tools doing the same work, in one table.
#
#   - Both sides read the same files: the pages as a generator wrote them,
#     then rewritten by `qpdf` (qpdf's own output is the input it reads
#     fastest; mutool and poppler read it as well as any).
#   - Both sides are timed as whole processes (start-up included), one after
#     the other, alternating which goes first, RUNS times (at least 7),
#     after one warm-up run of each side that is not counted (it fills the
#     page cache and the dynamic loader's, for both alike). With CORES set
#     (a taskset list, e.g. CORES=6,7), both sides run pinned to those cores.
#     The table gives the median seconds of each side, the minimum and the
#     median of the per-run ratio ours / peer, and the peak resident memory
#     of each side (the largest over the runs). The load average is printed
#     with every row (the larger of the one-minute loads before and after
#     it): figures taken under load are not figures, so a row whose load
#     passed the machine's number of cores is marked "LOADED" in its last
#     column and followed by a line saying so, and the run ends with status 3.
#   - Each side's output is checked after its runs (files, pages, qpdf
#     --check); a run that fails or writes the wrong thing stops the bench.
#
# Jobs:
#   split1   single-page split of N pages, default naming (N files) against
#            `qpdf --split-pages`; a line after each row gives the median
#            time from the start of the run to the first output written
#            (the earliest modification time among the outputs). Both
#            sides' outputs are checked in page order: ten of them, spread
#            over the document, must each hold the text of their own page
#            (pdftotext), and no other page's
#   merge    F files of 5 pages merged into one (bookmarks of each file)
#            against `mutool merge`
#   mergec   F different files, as a corpus would have them, merged into
#            one against `mutool merge`: 1 to 12 pages of three page sizes,
#            an outline of chapters, sections and pages, links to pages
#            near and far and to web addresses (make_merge_inputs.py
#            varied); ours must keep every link and outline entry
#   open     `folinar --open one.pdf --quit` against `pdfinfo one.pdf`;
#            `folinar --quit` against `qpdf --version`
#   cfs      `folinar --quit` with the settings file the largest merge
#            leaves (its size in bytes in the size column), against
#            `folinar --quit` with a fresh one
#   zip      a portfolio holding one zip of E entries, extracted by the menu
#            item with its own options (the archive unpacked, digests,
#            report, listings, cover page), against `pdfdetach -saveall`
#            then `unzip -q` in one shell; both must give the same files
#            with the same bytes. One row per archive shape (ZIP_SHAPES) and
#            size, the size column "SHAPE:E": small (small deflated text
#            files in 100 folders), f150 (the same in 150 folders), mixed
#            (files of 1 to 64 KiB, half random bytes, in 100 folders)
#   attach   a PDF of A embedded files of 1 to 256 KiB of random bytes,
#            extracted by the same menu item, against `pdfdetach -saveall`;
#            every file's bytes must be pdfdetach's
#   splittext
#            a split at separator pages "Page With Matching Text" (the
#            regular expression INV-[0-9]{5}0, on every 10th page) of N
#            pages, through the split dialog and its Options..., against
#            `pdftotext IN OUT.txt`; ours must make N/10 parts of 10 pages,
#            each starting at its own separator page (pdftotext of ten parts
#            spread over the document)
#   deltext  delete by text search of the same pages (the menu item, its
#            search and review dialogs, then Save) on N pages, against
#            `pdftotext IN OUT.txt`; the saved document must hold the other
#            9 pages of each 10, in order (pdftotext), and peer's text all N
#   blank    blank pages found by the menu item (settings as the dialog
#            opens) in N pages of text, one page in 500 left empty, against
#            `pdftoppm -gray -r 9` (about the pixels the blank test draws)
#            writing every page into a folder; ours must find the empty
#            pages and no other, pdftoppm must write one image per page
#
#   bash bench/run.sh [BUILD_DIR]
# Environment: JOBS (default "split1 merge mergec open cfs zip attach splittext deltext blank": the jobs to
# run; cfs reads the settings file the largest merge leaves, and without
# the merge job one merge of ours makes it), BLANK_SIZES (default
# "2000 20000"), CORES (a taskset list: both
# sides, and the build, pinned to it), MERGEC_SIZES (default "200"),
# RUNS (default 7), SPLIT_SIZES (default "2000 20000 100000"),
# MERGE_SIZES (default "200 2000"), ZIP_SIZES (default "2000 10000"),
# ZIP_SHAPES (default "small f150 mixed"), ATTACH_SIZES (default "1000"),
# TEXT_SIZES (default "2000 20000": the splittext and deltext jobs),
# RUNS_LARGE (default 3): the runs of a split of 100,000 pages or more, which
# takes about half a minute a side, and of a merge of 1,000 files or more
# (mutool takes half a minute or more for 2,000); the whole set then takes
# about a quarter of an hour on a quiet 8-core machine. Not part of the tests.
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/common.sh"
RUNS="${RUNS:-7}"
RUNS_LARGE="${RUNS_LARGE:-3}"
SPLIT_SIZES="${SPLIT_SIZES:-2000 20000 100000}"
MERGE_SIZES="${MERGE_SIZES:-200 2000}"
ZIP_SIZES="${ZIP_SIZES:-2000 10000}"
ZIP_SHAPES="${ZIP_SHAPES:-small f150 mixed}"
ATTACH_SIZES="${ATTACH_SIZES:-1000}"
MERGEC_SIZES="${MERGEC_SIZES:-200}"
TEXT_SIZES="${TEXT_SIZES:-2000 20000}"
BLANK_SIZES="${BLANK_SIZES:-2000 20000}"
JOBS="${JOBS:-split1 merge mergec open cfs zip attach splittext deltext blank}"
for job in $JOBS; do
  case "$job" in split1|merge|mergec|open|cfs|zip|attach|splittext|deltext|blank) ;; *) echo "bench: no job $job" >&2; exit 2 ;; esac
done
wants() { [[ " $JOBS " == *" $1 "* ]]; }
wants split1 || SPLIT_SIZES=""
# The merge whose settings file the cfs job reads: the largest.
CFS_MERGE=$(printf '%s\n' $MERGE_SIZES | sort -n | tail -1)
wants merge || MERGE_SIZES=""
wants mergec || MERGEC_SIZES=""
wants zip || ZIP_SIZES=""
wants attach || ATTACH_SIZES=""
wants splittext || wants deltext || TEXT_SIZES=""
wants blank || BLANK_SIZES=""
[ "$RUNS" -ge 1 ] && [ "$RUNS_LARGE" -ge 1 ] || { echo "bench: RUNS and RUNS_LARGE must be 1 or more" >&2; exit 2; }
bench_setup run "${1:-}"
for tool in qpdf mutool pdfinfo pdftotext pdfdetach unzip python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done

fail() { echo "bench: $*" >&2; exit 1; }
load() { cut -d' ' -f1 /proc/loadavg; }
MACHINE_CORES=$(nproc --all)
LOADED_ROWS=0
count_pdfs() { find "$1" -maxdepth 1 -name '*.pdf' | wc -l; }

# ---- inputs
# A document of N pages: a 1,000-page generated block (text, an outline
# entry every 10 pages) repeated by qpdf, which writes the result.
make_pages() {
  local n="$1" out="$2"
  if [ ! -f "$WORK/block.pdf" ]; then
    /usr/bin/python3 - "$WORK/block.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for i in range(1000):
    c.bookmarkPage("p%d" % i)
    if i % 10 == 0:
        c.addOutlineEntry("Section %d" % (i // 10 + 1), "p%d" % i, level=0)
    c.drawString(72, 720, "Page %d" % (i + 1))
    c.drawString(72, 700, "Invoice INV-%06d" % i)
    c.showPage()
c.save()
PY
  fi
  repeat_block "$WORK/block.pdf" "$n" "$out"
}

# repeat_block BLOCK N OUT: the first N pages of a 1,000-page block, or the
# block N/1,000 times over, written by qpdf.
repeat_block() {
  local block="$1" n="$2" out="$3" args=() k
  if [ "$n" -le 1000 ]; then
    qpdf --empty --pages "$block" "1-$n" -- "$out"
  else
    for ((k = 0; k < n / 1000; ++k)); do args+=("$block" 1-z); done
    qpdf --empty --pages "${args[@]}" -- "$out"
  fi
  [ "$(pages "$out")" -eq "$n" ] || fail "made $(pages "$out") pages, not $n"
}

# ---- timing
# timed SECONDS_VAR KIB_VAR COMMAND...: one whole run (pinned to CORES when
# set), its wall seconds and peak resident KiB; T0 is left at the time it
# started.
timed() {
  local -n _s="$1" _m="$2"
  shift 2
  local t1
  T0=$EPOCHREALTIME
  "${PIN[@]}" /usr/bin/time -f '%M' -o "$WORK/mem" "$@" >"$WORK/last.out" 2>&1 || {
    cat "$WORK/last.out" >&2
    fail "failed: $*"
  }
  t1=$EPOCHREALTIME
  _s=$(awk -v a="$T0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
  _m=$(tail -1 "$WORK/mem")
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-8s %7s %9s %9s %-14s %7s %7s %8s %8s %5s\n' job size "ours s" "peer s" peer "min x" "med x" "ours MiB" "peer MiB" load
# compare JOB SIZE PEER_NAME [RUNS]: runs the commands OURS and PEER (arrays,
# each run preceded by clean_JOB ours|peer, which clears that side's output,
# and followed by after_JOB ours|peer when the job has one) once each to
# warm up, then RUNS times alternately, then check_JOB, and prints the row.
compare() {
  local job="$1" size="$2" peer="$3" runs="${4:-$RUNS}"
  local ours_t=() peer_t=() ratios=() ours_m=0 peer_m=0 s m a b l l2 side
  l=$(load)
  for side in ours peer; do
    "clean_$job" "$side"
    if [ "$side" = ours ]; then timed s m "${OURS[@]}"; else timed s m "${PEER[@]}"; fi
  done
  for ((r = 0; r < runs; ++r)); do
    for side in $([ $((r % 2)) -eq 0 ] && echo "ours peer" || echo "peer ours"); do
      "clean_$job" "$side"
      if [ "$side" = ours ]; then timed s m "${OURS[@]}"; else timed s m "${PEER[@]}"; fi
      if declare -F "after_$job" >/dev/null; then "after_$job" "$side"; fi
      if [ "$side" = ours ]; then a=$s; ours_m=$((m > ours_m ? m : ours_m)); ours_t+=("$s")
      else b=$s; peer_m=$((m > peer_m ? m : peer_m)); peer_t+=("$s"); fi
    done
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  done
  l2=$(load)
  l=$(awk -v a="$l" -v b="$l2" 'BEGIN { print (b > a ? b : a) }')
  "check_$job"
  local mark=""
  if awk -v l="$l" -v n="$MACHINE_CORES" 'BEGIN { exit !(l > n) }'; then mark=" LOADED"; LOADED_ROWS=$((LOADED_ROWS + 1)); fi
  printf '%-8s %7s %9.3f %9.3f %-14s %7.2f %7.2f %8d %8d %5s%s\n' "$job" "$size" \
    "$(printf '%s\n' "${ours_t[@]}" | median)" "$(printf '%s\n' "${peer_t[@]}" | median)" "$peer" \
    "$(printf '%s\n' "${ratios[@]}" | sort -g | first_line)" "$(printf '%s\n' "${ratios[@]}" | median)" \
    $((ours_m / 1024)) $((peer_m / 1024)) "$l" "$mark"
  if [ -n "$mark" ]; then
    printf '%-8s %7s ^ taken at a load of %s on %s cores: not a figure, take it again on a quiet machine\n' \
      "$job" "$size" "$l" "$MACHINE_CORES"
  fi
}

# ---- split1: one file per page
SPLIT_ANSWERS="$WORK/split1.json"
cat > "$SPLIT_ANSWERS" <<JSON
{ "dialogs": [
    { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
        { "set": "IDC_SS_PAGES_EACH", "text": "1" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
    { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
  "folders": [ "$WORK/split-ours" ] }
JSON
clean_split1() { rm -rf "$WORK/split-$1"; mkdir -p "$WORK/split-$1"; }
check_split1() {
  local side f
  for side in ours peer; do
    [ "$(count_pdfs "$WORK/split-$side")" -eq "$SIZE" ] || fail "split1 $side made $(count_pdfs "$WORK/split-$side") files, not $SIZE"
    for f in "$(find "$WORK/split-$side" -name '*.pdf' | sort | first_line)" "$(find "$WORK/split-$side" -name '*.pdf' | sort | tail -1)"; do
      [ "$(pages "$f")" -eq 1 ] || fail "$f has $(pages "$f") pages"
      qpdf --check "$f" >/dev/null || fail "$f does not pass qpdf --check"
    done
    check_split_order "$side"
  done
}

# The outputs are in page order: output K holds page K's text and no other
# page's, for ten outputs spread over the document. Ours are named
# "<input>Doc.pdf" for page 1 and "<input>Doc (N).pdf" for page N+1,
# qpdf's "part-K.pdf". Each 1,000-page block of the input says "Page P" and
# "Invoice INV-<P-1>" with P its page within the block.
# PART: the number of one of our split's outputs, from its name (the split
# names them as said above); empty for another name. Set, not printed: the
# check reads up to 100,000 names.
ours_part_number() {
  PART=""
  if [[ "$1" =~ \ \(([0-9]+)\)\.pdf$ ]]; then PART=$((10#${BASH_REMATCH[1]} + 1))
  elif [[ "$1" =~ Doc\.pdf$ ]]; then PART=1; fi
}
check_split_order() {
  local side="$1" f k i p text
  declare -A by_number=()
  while IFS= read -r f; do
    if [ "$side" = peer ] && [[ "$f" =~ -([0-9]+)\.pdf$ ]]; then k=$((10#${BASH_REMATCH[1]}))
    elif [ "$side" = ours ] && ours_part_number "$f" && [ -n "$PART" ]; then k=$PART
    else fail "split1 $side: the name $f says no page"; fi
    [ -z "${by_number[$k]:-}" ] || fail "split1 $side: $f and ${by_number[$k]} both say page $k"
    by_number[$k]="$f"
  done < <(find "$WORK/split-$side" -maxdepth 1 -name '*.pdf' -printf '%f\n')
  for ((i = 0; i < 10; ++i)); do
    k=$((1 + i * (SIZE - 1) / 9))
    f="${by_number[$k]:-}"
    [ -n "$f" ] || fail "split1 $side: no output numbered $k"
    p=$(((k - 1) % 1000 + 1))
    text=$(pdftotext -q "$WORK/split-$side/$f" - | tr -d '\f')
    grep -qx "Page $p" <<<"$text" || fail "split1 $side: $f does not hold page $k (\"Page $p\"): $(tr '\n' ' ' <<<"$text")"
    grep -qx "Invoice INV-$(printf %06d $((p - 1)))" <<<"$text" || fail "split1 $side: $f does not hold page $k's invoice"
    [ "$(grep -cE '^(Page [0-9]+|Invoice INV-[0-9]+)$' <<<"$text")" -eq 2 ] || fail "split1 $side: $f holds another page's text too"
  done
}

# Seconds from the start of the run to the first output written whole: the
# earliest modification time among the outputs (a part file takes its final
# name only when written, and renaming keeps the time).
after_split1() {
  local first
  first=$(find "$WORK/split-$1" -maxdepth 1 -name '*.pdf' -printf '%T@\n' | sort -g | first_line)
  FIRST[$1]+="$(awk -v a="$T0" -v b="$first" 'BEGIN { printf "%.3f", b - a }') "
}

declare -A FIRST
for SIZE in $SPLIT_SIZES; do
  IN="$WORK/pages$SIZE.pdf"
  make_pages "$SIZE" "$IN"
  OURS=("$FOLINAR" --open "$IN" --menu CRVT:Folinar --answers "$SPLIT_ANSWERS" --quit)
  PEER=(qpdf --split-pages "$IN" "$WORK/split-peer/part.pdf")
  FIRST=([ours]="" [peer]="")
  compare split1 "$SIZE" "qpdf" "$([ "$SIZE" -ge 100000 ] && echo "$RUNS_LARGE" || echo "$RUNS")"
  printf '%-8s %7s first output after %.3f s (ours), %.3f s (qpdf), medians\n' split1 "$SIZE" \
    "$(printf '%s\n' ${FIRST[ours]} | median)" "$(printf '%s\n' ${FIRST[peer]} | median)"
  rm -rf "$WORK/split-ours" "$WORK/split-peer" "$IN"
done

# ---- merge: F files of 5 pages into one
make_merge_files() {
  local n="$1"
  [ -d "$WORK/merge-in" ] || {
    /usr/bin/python3 "$HERE/make_merge_inputs.py" "$WORK/merge-gen" 200 5 >/dev/null
    mkdir -p "$WORK/merge-in"
    for f in "$WORK"/merge-gen/in*.pdf; do qpdf "$f" "$WORK/merge-in/$(basename "$f")"; done
  }
  # Beyond 200, copies under names of their own.
  local have
  have=$(count_pdfs "$WORK/merge-in")
  for ((k = have; k < n; ++k)); do cp "$WORK/merge-in/in$(printf %04d $((k % 200))).pdf" "$WORK/merge-in/in$(printf %04d "$k").pdf"; done
  MERGE_FILES=()
  for ((k = 0; k < n; ++k)); do MERGE_FILES+=("$WORK/merge-in/in$(printf %04d "$k").pdf"); done
}
# merge_answers ANSWERS OUTPUT FILE...: the answers that merge the files
# into OUTPUT through the merge dialog.
merge_answers() {
  local answers="$1" out="$2" sep="" f
  shift 2
  {
    printf '{ "files": [ ['
    for f in "$@"; do printf '%s"%s"' "$sep" "$f"; sep=", "; done
    printf '] ],\n  "dialogs": [ { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [ { "click": "IDC_MD_ADD_FILES" },\n'
    printf '      { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": "%s" },\n' "$out"
    printf '      { "click": "IDOK" } ] } ] }\n'
  } > "$answers"
}
clean_merge() { rm -f "$WORK/merged-$1.pdf"; }
check_merge() {
  local side
  for side in ours peer; do
    [ "$(pages "$WORK/merged-$side.pdf")" -eq $((5 * SIZE)) ] || fail "merge $side made $(pages "$WORK/merged-$side.pdf") pages"
    qpdf --check "$WORK/merged-$side.pdf" >/dev/null || fail "merged-$side.pdf does not pass qpdf --check"
  done
}

for SIZE in $MERGE_SIZES; do
  make_merge_files "$SIZE"
  merge_answers "$WORK/merge.json" "$WORK/merged-ours.pdf" "${MERGE_FILES[@]}"
  # The settings start fresh before the warm-up run; from then on each run
  # finds the job of the one before remembered, as a user's second merge
  # does.
  rm -rf "$XDG_CONFIG_HOME"
  OURS=("$FOLINAR" --menu CRVT:AutoMerge --answers "$WORK/merge.json" --quit)
  PEER=(mutool merge -o "$WORK/merged-peer.pdf" "${MERGE_FILES[@]}")
  compare merge "$SIZE" "mutool merge" "$([ "$SIZE" -ge 1000 ] && echo "$RUNS_LARGE" || echo "$RUNS")"
  # The settings file the largest merge leaves is the cfs job's input.
  cp "$XDG_CONFIG_HOME/Corvantis/Folinar/Folinar.cfs" "$WORK/merged.cfs"
done

# ---- mergec: F different files with outlines and links into one
# Link annotations, and outline entries (objects with a title and a
# parent), of a file.
count_links() { mutool show -g "$1" grep | grep -c '/Subtype/Link' || true; }
count_outline() { mutool show -g "$1" grep | grep '/Parent' | grep -c '/Title[(<]' || true; }
clean_mergec() { rm -f "$WORK/mergedc-$1.pdf"; }
check_mergec() {
  local side want_pages=0 want_links=0 want_titles=0 f
  for f in "${MERGEC_FILES[@]}"; do
    want_pages=$((want_pages + $(pages "$f")))
    want_links=$((want_links + $(count_links "$f")))
    want_titles=$((want_titles + $(count_outline "$f")))
  done
  for side in ours peer; do
    [ "$(pages "$WORK/mergedc-$side.pdf")" -eq "$want_pages" ] || fail "mergec $side made $(pages "$WORK/mergedc-$side.pdf") pages, not $want_pages"
    qpdf --check "$WORK/mergedc-$side.pdf" >/dev/null || fail "mergedc-$side.pdf does not pass qpdf --check"
  done
  # Ours keeps every link and every file's outline entries (under one more
  # entry per file at most).
  local links titles
  links=$(count_links "$WORK/mergedc-ours.pdf")
  titles=$(count_outline "$WORK/mergedc-ours.pdf")
  [ "$links" -eq "$want_links" ] || fail "mergec ours kept $links links of $want_links"
  [ "$titles" -ge "$want_titles" ] && [ "$titles" -le $((want_titles + SIZE)) ] ||
    fail "mergec ours has $titles outline entries for the inputs' $want_titles"
}

for SIZE in $MERGEC_SIZES; do
  rm -rf "$WORK/mergec-gen" "$WORK/mergec-in"
  /usr/bin/python3 "$HERE/make_merge_inputs.py" "$WORK/mergec-gen" "$SIZE" 12 varied >/dev/null
  mkdir -p "$WORK/mergec-in"
  MERGEC_FILES=()
  for f in "$WORK"/mergec-gen/in*.pdf; do
    qpdf "$f" "$WORK/mergec-in/$(basename "$f")"
    MERGEC_FILES+=("$WORK/mergec-in/$(basename "$f")")
  done
  merge_answers "$WORK/mergec.json" "$WORK/mergedc-ours.pdf" "${MERGEC_FILES[@]}"
  rm -rf "$XDG_CONFIG_HOME"
  OURS=("$FOLINAR" --menu CRVT:AutoMerge --answers "$WORK/mergec.json" --quit)
  PEER=(mutool merge -o "$WORK/mergedc-peer.pdf" "${MERGEC_FILES[@]}")
  compare mergec "$SIZE" "mutool merge" "$([ "$SIZE" -ge 1000 ] && echo "$RUNS_LARGE" || echo "$RUNS")"
  rm -rf "$WORK/mergec-gen" "$WORK/mergec-in" "$WORK"/mergedc-*.pdf
done

# ---- open: start-up
if wants open; then
make_pages 1 "$WORK/one.pdf"
rm -rf "$XDG_CONFIG_HOME"
clean_open() { :; }
check_open() { :; }
OURS=("$FOLINAR" --open "$WORK/one.pdf" --quit)
PEER=(pdfinfo "$WORK/one.pdf")
compare open 1 pdfinfo
OURS=("$FOLINAR" --quit)
PEER=(qpdf --version)
compare open 0 "qpdf --version"
fi

# ---- cfs: start-up with the settings the largest merge leaves (2,000 files
# by default: 5 MB)
# Without the merge job, one merge of ours (of the largest merge size)
# leaves it.
if wants cfs && [ ! -f "$WORK/merged.cfs" ]; then
  make_merge_files "$CFS_MERGE"
  merge_answers "$WORK/merge.json" "$WORK/merged-ours.pdf" "${MERGE_FILES[@]}"
  rm -rf "$XDG_CONFIG_HOME"
  timed s m "$FOLINAR" --menu CRVT:AutoMerge --answers "$WORK/merge.json" --quit
  cp "$XDG_CONFIG_HOME/Corvantis/Folinar/Folinar.cfs" "$WORK/merged.cfs"
  rm -f "$WORK/merged-ours.pdf"
fi
if wants cfs && [ -f "$WORK/merged.cfs" ]; then
  CFS_BIG="$WORK/cfs-big" CFS_FRESH="$WORK/cfs-fresh"
  clean_cfs() {
    if [ "$1" = ours ]; then
      rm -rf "$CFS_BIG"
      mkdir -p "$CFS_BIG/Corvantis/Folinar"
      cp "$WORK/merged.cfs" "$CFS_BIG/Corvantis/Folinar/Folinar.cfs"
    else
      rm -rf "$CFS_FRESH"
      mkdir -p "$CFS_FRESH"
    fi
  }
  # The file is read, not rewritten: a start that changes nothing leaves it.
  check_cfs() { cmp -s "$WORK/merged.cfs" "$CFS_BIG/Corvantis/Folinar/Folinar.cfs" || fail "the settings file changed"; }
  OURS=(env XDG_CONFIG_HOME="$CFS_BIG" "$FOLINAR" --quit)
  PEER=(env XDG_CONFIG_HOME="$CFS_FRESH" "$FOLINAR" --quit)
  compare cfs "$(wc -c < "$WORK/merged.cfs")" "fresh start"
fi
# ---- zip: a portfolio holding one zip archive of E entries
make_zip_portfolio() {
  local entries="$1" shape="$2" out="$3"
  /usr/bin/python3 - "$WORK/entries.zip" "$entries" "$shape" <<'PY'
import random, sys, zipfile
entries, shape = int(sys.argv[2]), sys.argv[3]
rng = random.Random(5)
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(entries):
        if shape == 'mixed':
            n = rng.randint(1024, 64 * 1024)
            text = (b'entry %d\n' % i) * (n // 2 // 10 + 1)
            z.writestr('d%02d/entry%05d.bin' % (i % 100, i), rng.randbytes(n - n // 2) + text[:n // 2])
        else:
            folders = 150 if shape == 'f150' else 100
            z.writestr(('d%02d' if folders == 100 else 'd%03d') % (i % folders) + '/entry%05d.txt' % i, 'entry %d\n' % i * 8)
PY
  /usr/bin/python3 "$HERE/make_portfolio.py" "$out" 1 1 1 "$WORK/entries.zip"
  rm -f "$WORK/entries.zip"
}
clean_zip() { rm -rf "$WORK/zip-$1"; mkdir -p "$WORK/zip-$1"; }
# The unpacked entries of each side, as digests by path.
zip_manifest() {
  if [ "$1" = ours ]; then
    (cd "$WORK/zip-ours/entries.zip.fld" && find . -type f -print0 | sort -z | xargs -0 md5sum)
  else
    (cd "$WORK/zip-peer" && find . -type f ! -name entries.zip -print0 | sort -z | xargs -0 md5sum)
  fi
}
check_zip() {
  zip_manifest ours > "$WORK/zip-ours.md5"
  zip_manifest peer > "$WORK/zip-peer.md5"
  [ "$(wc -l < "$WORK/zip-ours.md5")" -eq "$SIZE" ] || fail "zip: $(wc -l < "$WORK/zip-ours.md5") files unpacked, not $SIZE"
  cmp -s "$WORK/zip-ours.md5" "$WORK/zip-peer.md5" || fail "zip: the unpacked files differ from unzip's"
}

for SHAPE in $ZIP_SHAPES; do
  case "$SHAPE" in small|f150|mixed) ;; *) fail "no zip shape $SHAPE" ;; esac
  for SIZE in $ZIP_SIZES; do
    IN="$WORK/zip$SIZE.pdf"
    make_zip_portfolio "$SIZE" "$SHAPE" "$IN"
    cat > "$WORK/zip.json" <<JSON
{ "files": [ [ "$IN" ] ], "folders": [ "$WORK/zip-ours" ], "messages": [ "IDNO" ] }
JSON
    OURS=("$FOLINAR" --menu CRVT:AutoExtractPackage --answers "$WORK/zip.json" --quit)
    PEER=(bash -c 'pdfdetach -saveall -o "$1" "$2" && cd "$1" && unzip -q entries.zip' peer "$WORK/zip-peer" "$IN")
    compare zip "$SHAPE:$SIZE" "detach+unzip"
    rm -rf "$WORK/zip-ours" "$WORK/zip-peer" "$IN"
  done
done

# ---- attach: a PDF of A embedded files
clean_attach() { rm -rf "$WORK/attach-$1"; mkdir -p "$WORK/attach-$1"; }
# Every file pdfdetach saved, with its bytes, is among ours under its name.
check_attach() {
  (cd "$WORK/attach-peer" && find . -type f -print0 | sort -z | xargs -0 md5sum) > "$WORK/attach-peer.md5"
  [ "$(wc -l < "$WORK/attach-peer.md5")" -eq "$SIZE" ] || fail "attach: pdfdetach saved $(wc -l < "$WORK/attach-peer.md5") files, not $SIZE"
  (cd "$WORK/attach-ours" && md5sum -c --quiet "$WORK/attach-peer.md5" >/dev/null 2>&1) ||
    fail "attach: the extracted files differ from pdfdetach's"
}
for SIZE in $ATTACH_SIZES; do
  IN="$WORK/attach$SIZE.pdf"
  /usr/bin/python3 "$HERE/make_portfolio.py" "$IN" "$SIZE" 1024 $((256 * 1024))
  cat > "$WORK/attach.json" <<JSON
{ "files": [ [ "$IN" ] ], "folders": [ "$WORK/attach-ours" ], "messages": [ "IDNO" ] }
JSON
  OURS=("$FOLINAR" --menu CRVT:AutoExtractPackage --answers "$WORK/attach.json" --quit)
  PEER=(pdfdetach -saveall -o "$WORK/attach-peer" "$IN")
  compare attach "$SIZE" "pdfdetach"
  rm -rf "$WORK/attach-ours" "$WORK/attach-peer" "$IN"
done

# ---- splittext, deltext: pages found by their text, every 10th page
# The pages whose invoice number ends in 0 (pages 1, 11, 21... of each
# 1,000-page block); a regular expression, since no plain text picks them.
TEXT_PATTERN='INV-[0-9]{5}0'
# invoice_lines FILE: the invoice lines pdftotext reads in FILE, in order.
invoice_lines() { pdftotext -q "$1" - | grep -E '^Invoice INV-[0-9]{6}$' || true; }
# The invoice line of page K (from 1) of the input.
invoice_of() { printf 'Invoice INV-%06d' $((($1 - 1) % 1000)); }
clean_splittext() {
  if [ "$1" = ours ]; then rm -rf "$WORK/splittext-ours"; mkdir -p "$WORK/splittext-ours"; else rm -f "$WORK/text-peer.txt"; fi
}
check_text_peer() {
  [ "$(grep -cE '^Invoice INV-[0-9]{6}$' "$WORK/text-peer.txt")" -eq "$SIZE" ] || fail "$1 peer: pdftotext did not give $SIZE invoices"
}
# Ours are named "<input>Doc.pdf" for the first part and "<input>Doc (N).pdf"
# for part N+1; part K holds pages 10(K-1)+1 to 10K, in order.
check_splittext() {
  local f k i want got
  check_text_peer splittext
  [ "$(count_pdfs "$WORK/splittext-ours")" -eq $((SIZE / 10)) ] ||
    fail "splittext ours made $(count_pdfs "$WORK/splittext-ours") files, not $((SIZE / 10))"
  declare -A part=()
  while IFS= read -r f; do
    ours_part_number "$f"
    [ -n "$PART" ] || fail "splittext ours: the name $f says no part"
    part[$PART]="$f"
  done < <(find "$WORK/splittext-ours" -maxdepth 1 -name '*.pdf' -printf '%f\n')
  for ((i = 0; i < 10; ++i)); do
    k=$((1 + i * (SIZE / 10 - 1) / 9))
    f="${part[$k]:-}"
    [ -n "$f" ] || fail "splittext ours: no part numbered $k"
    qpdf --check "$WORK/splittext-ours/$f" >/dev/null || fail "$f does not pass qpdf --check"
    want=$(for ((p = 10 * (k - 1) + 1; p <= 10 * k; ++p)); do invoice_of "$p"; echo; done)
    got=$(invoice_lines "$WORK/splittext-ours/$f")
    [ "$got" = "$want" ] || fail "splittext ours: part $k ($f) holds $(tr '\n' ' ' <<<"$got")"
  done
  cmp -s "$IN" "$WORK/splittext-in.pdf" || fail "splittext: the input changed"
}
clean_deltext() {
  if [ "$1" = ours ]; then cp "$IN" "$WORK/deltext-ours.pdf"; else rm -f "$WORK/text-peer.txt"; fi
}
# The saved document holds every page but the found ones, in order.
check_deltext() {
  check_text_peer deltext
  qpdf --check "$WORK/deltext-ours.pdf" >/dev/null || fail "deltext-ours.pdf does not pass qpdf --check"
  [ "$(pages "$WORK/deltext-ours.pdf")" -eq $((SIZE - SIZE / 10)) ] ||
    fail "deltext ours left $(pages "$WORK/deltext-ours.pdf") pages, not $((SIZE - SIZE / 10))"
  invoice_lines "$WORK/deltext-ours.pdf" > "$WORK/deltext-got.txt"
  for ((p = 1; p <= SIZE; ++p)); do ((p % 10 == 1)) || { invoice_of "$p"; echo; }; done > "$WORK/deltext-want.txt"
  cmp -s "$WORK/deltext-got.txt" "$WORK/deltext-want.txt" || fail "deltext ours: the pages left are not the unfound ones in order"
}

if wants splittext; then
  cat > "$WORK/splittext.json" <<JSON
{ "dialogs": [
    { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_SEPARATORS" },
        { "select": "IDC_SS_SEPARATOR", "text": "Page With Matching Text" }, { "click": "IDC_SS_SEPARATOR_OPTIONS" },
        { "click": "IDOK" } ] },
    { "dialog": "IDD_TEXT_SEPARATOR", "actions": [ { "set": "IDC_TS_PATTERN", "text": "$TEXT_PATTERN" },
        { "check": "IDC_TS_REGEXP" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
    { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
  "folders": [ "$WORK/splittext-ours" ] }
JSON
fi
if wants deltext; then
  cat > "$WORK/deltext.json" <<JSON
{ "dialogs": [
    { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "$TEXT_PATTERN" },
        { "check": "IDC_FPT_USE_REGEX" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] } ] }
JSON
fi
for SIZE in $TEXT_SIZES; do
  IN="$WORK/text$SIZE.pdf"
  make_pages "$SIZE" "$IN"
  PEER=(pdftotext "$IN" "$WORK/text-peer.txt")
  if wants splittext; then
    rm -rf "$XDG_CONFIG_HOME"
    cp "$IN" "$WORK/splittext-in.pdf"
    OURS=("$FOLINAR" --open "$IN" --menu CRVT:Folinar --answers "$WORK/splittext.json" --quit)
    compare splittext "$SIZE" pdftotext
  fi
  if wants deltext; then
    rm -rf "$XDG_CONFIG_HOME"
    OURS=("$FOLINAR" --open "$WORK/deltext-ours.pdf" --menu CRVT:FolinarDeletePagesByTextSearch --menu Save
      --answers "$WORK/deltext.json" --quit)
    compare deltext "$SIZE" pdftotext
  fi
  rm -rf "$WORK"/splittext-* "$WORK"/deltext-* "$WORK/text-peer.txt" "$IN"
done

# ---- blank: blank pages among N pages of text
# A 1,000-page block of text pages (twelve lines each), every 500th page
# left empty (no text, though its contents are not empty: it is drawn),
# repeated by qpdf, which writes the result.
make_blank_pages() {
  [ -f "$WORK/blank-block.pdf" ] || /usr/bin/python3 "$HERE/make_text_pages.py" "$WORK/blank-block.pdf" 1000 500
  repeat_block "$WORK/blank-block.pdf" "$1" "$2"
}
clean_blank() { rm -rf "$WORK/blank-$1"; mkdir -p "$WORK/blank-$1"; }
# Every run of ours finds the empty pages, all of them and no other (the
# pages it deletes are not saved: the input stays as it is).
after_blank() {
  [ "$1" = ours ] || return 0
  grep -q "alert: Total number of blank pages deleted: $((SIZE / 500))$" "$WORK/last.out" ||
    fail "blank: ours did not find the $((SIZE / 500)) empty pages: $(grep -i blank "$WORK/last.out" | tail -3)"
}
check_blank() {
  local made
  made=$(find "$WORK/blank-peer" -name 'p-*.pgm' | wc -l)
  [ "$made" -eq "$SIZE" ] || fail "blank: pdftoppm wrote $made images, not $SIZE"
  cmp -s "$IN" "$WORK/blank-in.pdf" || fail "blank: the input changed"
}

if [ -n "$BLANK_SIZES" ]; then
  cat > "$WORK/blank.json" <<JSON
{ "dialogs": [ { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDOK" } ] },
               { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] } ] }
JSON
fi
for SIZE in $BLANK_SIZES; do
  IN="$WORK/blank$SIZE.pdf"
  make_blank_pages "$SIZE" "$IN"
  cp "$IN" "$WORK/blank-in.pdf"
  OURS=("$FOLINAR" --open "$IN" --menu CRVT:FolinarDeleteBlankPages --answers "$WORK/blank.json" --quit)
  PEER=(pdftoppm -gray -r 9 "$IN" "$WORK/blank-peer/p")
  compare blank "$SIZE" "pdftoppm -r 9"
  rm -rf "$WORK/blank-ours" "$WORK/blank-peer" "$IN" "$WORK/blank-in.pdf"
done

echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $MACHINE_CORES cores${CORES:+, both sides pinned to cores $CORES}."
if [ "$LOADED_ROWS" -gt 0 ]; then
  echo "bench: $LOADED_ROWS row(s) taken at a load above $MACHINE_CORES: not figures" >&2
  exit 3
fi
