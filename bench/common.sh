# The set-up the benchmark scripts share; sourced, not run:
#
#   HERE="$(cd "$(dirname "$0")" && pwd)"
#   source "$HERE/common.sh"
#   bench_setup NAME "${1:-}"
#
# bench_setup builds the host program and the plug-in in BUILD_DIR (default
# build/ beside bench/), makes a scratch folder WORK that goes at exit, and
# points the settings, cache and home folders into it, so that every run
# starts from fresh settings and leaves the user's own alone. It sets BUILD,
# FOLINAR (the host program) and WORK. With CORES set (a taskset list such
# as "6,7" or "4-7"), PIN holds the taskset command that pins a run to
# those cores (empty otherwise), and the build runs pinned to them, one job
# per core.
set -euo pipefail

bench_setup() {
  local name="$1" build="${2:-}"
  BUILD="$(cd "${build:-$HERE/../build}" && pwd)"
  PIN=()
  local jobs=3
  if [ -n "${CORES:-}" ]; then
    PIN=(taskset -c "$CORES")
    "${PIN[@]}" true || { echo "bench: CORES=$CORES is not a core list taskset takes" >&2; exit 2; }
    jobs=$(core_count "$CORES")
  fi
  "${PIN[@]}" cmake --build "$BUILD" --target folinar FolinarModule -j"$jobs" >/dev/null
  FOLINAR="$BUILD/bin/folinar"
  WORK="$(mktemp -d "${TMPDIR:-/tmp}/folinar-$name-bench.XXXXXX")"
  # KEEP_WORK=1 leaves the scratch folder (its inputs and outputs) for a
  # profile of one run.
  if [ -n "${KEEP_WORK:-}" ]; then trap 'echo "bench: scratch folder kept: $WORK" >&2' EXIT
  else trap 'rm -rf "$WORK"' EXIT; fi
  export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" HOME="$WORK/home"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$HOME"
}

# core_count LIST: the number of cores a taskset list ("6,7", "0-3,6") names.
core_count() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ "$part" == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}

# measure COMMAND...: "seconds kilobytes" of one whole run (wall time, peak
# resident size); the command's own output is dropped.
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }

# limited SECONDS COMMAND...: "seconds kilobytes" of one run killed after
# SECONDS, the seconds written "SECONDS+" when it was.
limited() {
  local limit="$1" took t m
  shift
  took="$(measure timeout -s KILL "$limit" "$@" || true)"
  read -r t m <<<"$took"
  awk -v t="$t" -v l="$limit" 'BEGIN { exit !(t >= l) }' && t="$limit+"
  echo "$t $m"
}

# ratio A B: A / B with two decimals, "-" when B is 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# first_line: the first line of its input, read to the end. Not `head -1`:
# head leaves early, the writer before it dies of SIGPIPE once its output
# outgrows the pipe, and under pipefail the pipeline fails and set -e ends
# the script without a word.
first_line() { awk 'NR == 1'; }

pages() { qpdf --show-npages "$1"; }
