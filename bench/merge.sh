#!/bin/bash
# The merge against mutool merge and qpdf --empty --pages on generated
# files of 10 pages with outlines and links: 200 files, then (with
# "scale") 500, 1,000, 2,000 and 5,000 to see time and memory per file
# stay flat. Not part of the tests.
#
#   bash bench/merge.sh [BUILD_DIR] [scale]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
cmake --build "$BUILD" --target bench_merge -j3 >/dev/null
export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
if [ "${2:-}" = scale ]; then
  "$BUILD/bin/bench_merge" 200 500 1000 2000 5000
else
  "$BUILD/bin/bench_merge" 200
fi
