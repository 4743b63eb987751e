#!/bin/bash
# Runs one fuzz target on clang's libFuzzer.
#   scripts/fuzz.sh TARGET SECONDS      fuzz for that long, growing a corpus
#   FUZZ_RUNS=N [FUZZ_SEED=S] scripts/fuzz.sh TARGET
#                                       the seeds and N inputs mutated from
#                                       them with a fixed random seed, the
#                                       same on every machine (what CI runs)
#   scripts/fuzz.sh --list              the targets, one a line
# TARGET: pdf (open and walk a PDF), pdfops (save, blank-page test,
# bookmark ranges and split of a PDF), cabinet (settings files), answers
# (the host program's answers file), zip (archives among extracted files),
# message (message files), rtf (compressed RTF bodies), attachments (files
# embedded in a PDF), control (merge control files), inputlist (merge input
# lists), pageranges (page-range texts and import files), sequence (batch
# sequence files). The instrumented build lives in
# build-fuzz (FUZZ_BUILD_DIR); the seeds are made from the test fixtures;
# the corpus grows in build-fuzz/corpus/TARGET, findings go to
# build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
targets="pdf pdfops cabinet answers zip message rtf attachments control inputlist pageranges sequence"
target=${1:?target: one of $targets}
if [ "$target" = --list ]; then
  printf '%s\n' $targets
  exit 0
fi
seconds=${2:-0}
case $target in
  pdf) exe=FuzzPdf ;;
  cabinet) exe=FuzzCabinet ;;
  answers) exe=FuzzAnswers ;;
  pdfops) exe=FuzzPdfOps ;;
  zip) exe=FuzzZip ;;
  message) exe=FuzzMessage ;;
  rtf) exe=FuzzRtf ;;
  attachments) exe=FuzzAttachments ;;
  control) exe=FuzzControlFile ;;
  inputlist) exe=FuzzInputList ;;
  pageranges) exe=FuzzPageRanges ;;
  sequence) exe=FuzzSequence ;;
  *) echo "unknown target $target ($targets)" >&2; exit 2 ;;
esac
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
# Build jobs only: the fuzzer itself runs as one process.
jobs=${FUZZ_JOBS:-2}
# The seed scripts need Debian's python3 with reportlab, as the tests do.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFOLINAR_FUZZ=ON -DBUILD_TESTING=OFF >"$build/configure.log" 2>&1 ||
    { tail -n 40 "$build/configure.log" >&2; echo "fuzz: configuring $build failed" >&2; exit 1; }
fi
# The build's output is kept out of the way, but shown when it fails: a
# failed compile must not end the run without a word.
# FUZZ_NO_BUILD=1: the caller built the executables (several targets run
# side by side on one build, and must not start builds of it at once).
extra=()
case $target in message | rtf) extra=(FuzzMessageSeeds) ;; esac
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  cmake --build "$build" -j"$jobs" --target "$exe" "${extra[@]}" >"$build/build-$exe.log" 2>&1 ||
    { grep -E -A5 "error|FAILED" "$build/build-$exe.log" | head -n 60 >&2; echo "fuzz: building $exe failed" >&2; exit 1; }
fi
for needed in "$exe" "${extra[@]}"; do
  [ -x "$build/bin/$needed" ] || { echo "fuzz: $build/bin/$needed is not built" >&2; exit 1; }
done

# Seeds: the documents the test fixtures make, the examples, the examples
# of the formats' documentation, and the hand-made texts of
# tests/fuzz/seeds/TARGET.
seeds=$build/seeds/$target
# Fixed timestamps and identifiers in the generated documents: the same
# seeds on every machine, so a fixed run fuzzes the same inputs everywhere.
export RL_invariant=1
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds.tmp"
  case $target in
    pdf | pdfops)
      for script in page_fixtures link_form_fixtures outline_link_fixtures reshape_fixtures; do
        "$py" "$src/tests/fixtures/$script.py" "$seeds.tmp" >/dev/null
      done
      "$py" "$src/tests/fixtures/bookmark_fixtures.py" raw "$seeds.tmp/outline.pdf"
      "$py" "$src/tests/fixtures/bookmark_fixtures.py" deep "$seeds.tmp/outline-deep.pdf"
      "$py" "$src/tests/fixtures/bookmark_fixtures.py" loop "$seeds.tmp/outline-loop.pdf"
      # Name trees: damaged, with wrong /Limits, and with long keys.
      "$py" "$src/tests/fixtures/scale_fixtures.py" names "$seeds.tmp/names.pdf"
      "$py" "$src/tests/fixtures/scale_fixtures.py" limits "$seeds.tmp/names-limits.pdf" wrong
      "$py" "$src/tests/fixtures/scale_fixtures.py" longnames "$seeds.tmp/names-long.pdf"
      # Page trees of odd shapes: pages listed twice, kids that are no page,
      # a page under two nodes, deep trees, a wrong /Count, pages written
      # into /Kids, a page taking its look from each node listing it (nodes
      # in an object stream, invalid inherited values), a page listed
      # hundreds of times.
      "$py" "$src/tests/fixtures/page_tree_shapes.py" --seeds "$seeds.tmp"
      # Damaged files: no page tree, a page that cannot be read (in a sound
      # file and in one that needs a repair), cross-reference claims in
      # every spelling, huge field widths, a sparse table, a node listed
      # twice.
      "$py" "$src/tests/fixtures/damaged_files_fixtures.py" --seeds "$seeds.tmp"
      cp "$src/examples/"*.pdf "$seeds.tmp/"
      if [ "$target" = pdfops ]; then
        # Blank pages, pages that cannot be drawn, and bookmarks out of
        # page order.
        "$py" "$src/tests/fixtures/blank_page_fixtures.py" "$seeds.tmp" >/dev/null
      fi
      # Keep the seeds small enough to mutate quickly.
      find "$seeds.tmp" -type f -size +200k -delete
      ;;
    zip)
      # Names refused and kept, nested archives, and nested folders of
      # blank names (the walk of what an archive unpacked must go down
      # folders whose names are blanks without taking them for their parent).
      "$py" "$src/tests/fixtures/zip_fixtures.py" "$seeds.tmp" unsafe nested blanks
      ;;
    message | rtf)
      "$build/bin/FuzzMessageSeeds" "$target" "$seeds.tmp"
      ;;
    attachments)
      "$py" "$src/tests/fixtures/portfolio_fixtures.py" "$seeds.tmp" portfolio.pdf annots.pdf names.pdf deep-3.pdf
      FANOUT=20 "$py" "$src/tests/fixtures/portfolio_fixtures.py" "$seeds.tmp" fanout.pdf
      ;;
    control | inputlist | pageranges | sequence)
      [ -d "$src/tests/fuzz/seeds/$target" ] && cp "$src/tests/fuzz/seeds/$target/"* "$seeds.tmp/"
      doc=$src/docs/sequence-files.md
      [ "$target" = pageranges ] && doc=$src/docs/page-range-import.md
      [ "$target" = control ] && doc=$src/docs/merge-control-file.md
      [ "$target" = inputlist ] && doc=$src/docs/merge-input-list.md
      "$py" - "$doc" "$seeds.tmp" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for i, block in enumerate(re.findall(r"```[a-z]*\n(.*?)```", text, re.S)):
    open("%s/doc-%d.txt" % (sys.argv[2], i), "w", encoding="utf-8").write(block)
PY
      ;;
    cabinet | answers)
      doc=$src/docs/settings-file-format.md
      [ "$target" = answers ] && doc=$src/docs/answers-file.md
      "$py" - "$doc" "$seeds.tmp" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for i, block in enumerate(re.findall(r"```json\n(.*?)```", text, re.S)):
    open("%s/doc-%d.json" % (sys.argv[2], i), "w", encoding="utf-8").write(block)
PY
      ;;
  esac
  mv "$seeds.tmp" "$seeds"
fi

findings=$build/findings/$target
mkdir -p "$findings"
opts=(-artifact_prefix="$findings/" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1)
# Inputs that once failed, replayed first (leak checks included).
regressions=$src/tests/fuzz/regressions/$target
if [ -d "$regressions" ]; then
  "$build/bin/$exe" "${opts[@]}" "$regressions"/* 2>&1 | tail -n 40 >&2 ||
    { echo "fuzz: a regression input of $target fails again" >&2; exit 1; }
fi
if [ -n "${FUZZ_RUNS:-}" ]; then
  # Repeatable: the seeds and FUZZ_RUNS inputs made from them by a mutator
  # started from FUZZ_SEED, each run once. A coverage-guided run chooses its
  # next input from what the code did with the last ones, and that varies
  # with the layout of memory (tables keyed by address) and with time, so
  # the same command tried different inputs on different machines. These
  # inputs are the same everywhere, and a finding here is found everywhere.
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  before=$(mktemp)
  ls "$findings" >"$before"
  cp "$seeds"/* "$corpus"/
  "$py" "$src/scripts/fuzz-mutate.py" "$seeds" "$corpus" "$FUZZ_RUNS" "${FUZZ_SEED:-1}"
  if ! "$build/bin/$exe" "${opts[@]}" -runs=0 "$corpus"; then
    # The fast unwinder stops at libraries built without frame pointers, so
    # a finding inside one shows no caller. Run each new finding again with
    # the slow unwinder for a whole stack, and print the input itself so
    # that a failure on another machine can be replayed here.
    for f in $(ls "$findings" | grep -vxF -f "$before"); do
      echo "=== fuzz finding $f, replayed with full stacks" >&2
      LSAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=40 \
        ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=40 \
        "$build/bin/$exe" "$findings/$f" 2>&1 | grep -E "^(==|    #|SUMMARY|Direct|Indirect)" | head -n 150 >&2 || true
      echo "=== $f as gzip+base64 (replay: base64 -d | gunzip > input; $exe input)" >&2
      gzip -9c "$findings/$f" | base64 -w 120 >&2
    done
    rm -f "$before"
    exit 1
  fi
  rm -f "$before"
else
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  "$build/bin/$exe" "${opts[@]}" -max_total_time="$seconds" "$corpus" "$seeds"
fi
