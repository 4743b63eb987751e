#!/bin/bash
# The watch folder as a user runs it: the host program running with a
# convert-only job ("TimeInterval" 0, the default settle time of 2 s), N
# one-page PDFs dropped into the input folder at once (renamed in from a
# folder on the same file system), the time until all N inputs are in the
# success folder; beside it, in the same run, a shell loop of
# `qpdf in.pdf out/in.pdf && mv in.pdf success/` over the same files. N is
# 100 and 1,000: the time per file of both sizes shows whether the job stays
# linear, and the host's peak memory (VmHWM) whether it grows with the
# folder. Not part of the tests.
#
#   bash bench/watch.sh [BUILD_DIR]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../build}" && pwd)"
cmake --build "$BUILD" --target folinar FolinarModule -j3 >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/folinar-watch-bench.XXXXXX")"
HOST_PID=""
cleanup() {
  [ -n "$HOST_PID" ] && kill -KILL "$HOST_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

/usr/bin/python3 - "$WORK/one.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.drawString(72, 720, "One page dropped into the watch folder")
c.showPage()
c.save()
PY

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
count() { find "$1" -maxdepth 1 -type f | wc -l; }

# One run of the job over n files: prints "seconds peak-kB".
run_job() {
  local n=$1 d="$WORK/job$1"
  mkdir -p "$d"/{stage,in,out,ok,bad,config/Corvantis/Folinar}
  for i in $(seq 1 "$n"); do cp "$WORK/one.pdf" "$d/stage/file$i.pdf"; done
  cat > "$d/config/Corvantis/Folinar/Folinar.cfs" <<JSON
{ "FolinarCabinet": 1, "entries": { "WatchFolderAutoRename": { "cab": {
  "Run": { "bool": true }, "TimeInterval": { "int": 0 },
  "InputFolder": { "text": "$d/in" }, "OutputFolder": { "text": "$d/out/" },
  "SuccessFolder": { "text": "$d/ok" }, "FailedFolder": { "text": "$d/bad" },
  "ReportFile": { "text": "$d/report.txt" } } } } }
JSON
  XDG_CONFIG_HOME="$d/config" HOME="$d" "$BUILD/bin/folinar" >"$d/host.out" 2>&1 &
  HOST_PID=$!
  until grep -q "started" "$d/report.txt" 2>/dev/null; do sleep 0.05; done
  local t0 t1
  t0=$(now)
  find "$d/stage" -name '*.pdf' -exec mv -t "$d/in" {} +
  local deadline=$((SECONDS + 600))
  until [ "$(count "$d/ok")" -ge "$n" ]; do
    [ $SECONDS -gt $deadline ] && { echo "bench: the job did not finish" >&2; exit 1; }
    sleep 0.02
  done
  t1=$(now)
  local peak
  peak=$(awk '/VmHWM/ { print $2 }' "/proc/$HOST_PID/status")
  kill -TERM "$HOST_PID"
  wait "$HOST_PID" || true
  HOST_PID=""
  [ "$(count "$d/out")" -eq "$n" ] || { echo "bench: $(count "$d/out") outputs for $n inputs" >&2; exit 1; }
  [ "$(count "$d/bad")" -eq 0 ] || { echo "bench: failures" >&2; exit 1; }
  echo "$(calc "$t1 - $t0" 3) $peak"
}

# The same work by a shell loop: prints seconds.
run_loop() {
  local n=$1 d="$WORK/loop$1"
  mkdir -p "$d"/{in,out,ok}
  for i in $(seq 1 "$n"); do cp "$WORK/one.pdf" "$d/in/file$i.pdf"; done
  local t0 t1
  t0=$(now)
  (cd "$d/in" && for f in *.pdf; do qpdf "$f" "../out/$f" && mv "$f" ../ok/; done)
  t1=$(now)
  echo "$(calc "$t1 - $t0" 3)"
}

printf '%6s %9s %9s %9s %11s %11s %9s\n' files job qpdf-loop "job/loop" "ms/file job" "ms/file loop" "peak MB"
declare -A PER PEAK
for n in 100 1000; do
  read -r job peak <<<"$(run_job "$n")"
  loop="$(run_loop "$n")"
  PER[$n]="$(calc "1000 * $job / $n" 2)"
  PEAK[$n]=$peak
  printf '%6d %9s %9s %9s %11s %11s %9s\n' "$n" "$job" "$loop" "$(calc "$job / $loop")" "${PER[$n]}" \
    "$(calc "1000 * $loop / $n" 2)" "$(calc "$peak / 1024" 1)"
done
echo "time per file, 1,000 against 100: $(calc "${PER[1000]} / ${PER[100]}") (goal: at most 1.5)"
echo "peak memory, 1,000 against 100:   $(calc "${PEAK[1000]} / ${PEAK[100]}") (goal: at most 1.2)"
