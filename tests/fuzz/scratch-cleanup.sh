#!/bin/bash
# A fuzz target leaves nothing in the temporary folder however its run
# ends: at the end of the inputs given, and killed in the middle of a run
# (as libFuzzer's own ends after a finding, a timeout or an interrupt are:
# no exit handler runs).
#   tests/fuzz/scratch-cleanup.sh FUZZ_ZIP_EXECUTABLE INPUT
set -uo pipefail
exe=${1:?the FuzzZip executable}
input=${2:?an input for it}
# The waits below are for the condition checked; the limit only ends a
# test that would otherwise wait for ever.
limit=$((120 * ${FOLINAR_TEST_PATIENCE:-1}))
folder_of() { printf '/tmp/folinar-fuzz-zip-%010d' "$1"; }
wait_until() {
  local deadline=$((SECONDS + limit))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
failed=0

# A run of the inputs given, ended by libFuzzer as it ends every run.
"$exe" -runs=1 "$input" >/dev/null 2>&1 &
pid=$!
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "FAIL: the run of $input ended with status $status"; failed=1; }
wait_until "[ ! -e $(folder_of "$pid") ]" || { echo "FAIL: a finished run left $(folder_of "$pid")"; failed=1; }

# A run killed while it works: its scratch folder is made, then it ends
# without running any code of its own.
scratch=$(mktemp -d)
cp "$input" "$scratch/"
"$exe" -runs=100000000 -seed=1 "$scratch" >/dev/null 2>&1 &
pid=$!
if wait_until "[ -d $(folder_of "$pid")/a ]"; then
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  wait_until "[ ! -e $(folder_of "$pid") ]" || { echo "FAIL: a killed run left $(folder_of "$pid")"; failed=1; }
else
  echo "FAIL: the run never made its scratch folder $(folder_of "$pid")"
  kill -KILL "$pid" 2>/dev/null
  failed=1
fi
rm -rf "$scratch"
[ "$failed" = 0 ] && echo "scratch folders removed at every end"
exit "$failed"
