#!/bin/bash
# Scale benchmark: the host's page map, page-set copying and name trees at a
# small and a large size in one run, with peak memory, and extraction of
# every other page against qpdf. The time per page or per name should stay
# flat (within 1.5x) from the small size to the large one. Not part of the
# tests.
#
#   bash bench/scale.sh [BUILD_DIR] [SMALL_PAGES] [LARGE_PAGES] [SMALL_NAMES] [LARGE_NAMES]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
SMALL="${2:-2000}"
LARGE="${3:-20000}"
SMALL_NAMES="${4:-10000}"
LARGE_NAMES="${5:-100000}"
cmake --build "$BUILD" --target bench_scale >/dev/null
BENCH="$BUILD/bin/bench_scale"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# A document whose pages share one font and one image, each linking to the
# page two on (so that links between the extracted pages stay).
make_doc() { /usr/bin/python3 "$HERE/../tests/fixtures/scale_fixtures.py" shared "$1" "$2" 2; }

# run LABEL COMMAND...: prints the command's own line and its peak memory.
run() {
  local label="$1"; shift
  /usr/bin/time -f "%e %M" -o "$WORK/t" "$@" > "$WORK/o" 2>&1 || { echo "bench: $label failed: $(cat "$WORK/o")" >&2; return 1; }
  read -r wall mem < "$WORK/t"
  printf "%-34s %8ss %8s KiB  %s\n" "$label" "$wall" "$mem" "$(cat "$WORK/o")"
}

# per-unit figure of a job's output line ("... X us per page")
unit() { grep -o '[0-9.]* us per [a-z]*' "$WORK/$1" | head -n "${2:-1}" | tail -n 1 | cut -d' ' -f1; }

for n in "$SMALL" "$LARGE"; do
  echo "Making a $n-page document..."
  make_doc "$WORK/in$n.pdf" "$n"
done

echo
for n in "$SMALL" "$LARGE"; do
  run "acquire and number, $n pages" "$BENCH" pages "$WORK/in$n.pdf"; cp "$WORK/o" "$WORK/pages$n"
  run "extract odd pages, $n pages" "$BENCH" extract "$WORK/in$n.pdf" "$WORK/out$n.pdf"; cp "$WORK/o" "$WORK/extract$n"
  run "qpdf odd pages, $n pages" qpdf --empty --pages "$WORK/in$n.pdf" 1-z:odd -- "$WORK/qpdf$n.pdf"
  echo "    sizes: folinar $(stat -c %s "$WORK/out$n.pdf") bytes, qpdf $(stat -c %s "$WORK/qpdf$n.pdf") bytes"
done
for n in "$SMALL_NAMES" "$LARGE_NAMES"; do
  run "name tree, $n names" "$BENCH" names "$n"; cp "$WORK/o" "$WORK/names$n"
done

echo
echo "Time per unit, large over small (flat is 1.0; the aim is within 1.5):"
ratio() { awk "BEGIN{ printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0) }"; }
echo "  acquire and number: $(ratio "$(unit "pages$LARGE")" "$(unit "pages$SMALL")")"
echo "  extract:            $(ratio "$(unit "extract$LARGE")" "$(unit "extract$SMALL")")"
echo "  name tree put:      $(ratio "$(unit "names$LARGE_NAMES" 1)" "$(unit "names$SMALL_NAMES" 1)")"
echo "  name tree get:      $(ratio "$(unit "names$LARGE_NAMES" 2)" "$(unit "names$SMALL_NAMES" 2)")"
