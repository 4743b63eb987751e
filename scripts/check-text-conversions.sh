#!/bin/bash
# Text inside the plug-in is to travel in one form, converted only where it
# leaves for the host or the system. The conversions written in plugin/
# (ToWide and ToNarrow calls) may only become fewer: this fails when there
# are more than the figure below, and prints the count either way. When a
# change makes them fewer, lower the figure to the new count.
set -euo pipefail
cd "$(dirname "$0")/.."

most=380

count=$(grep -rhoE '\bTo(Wide|Narrow)[[:space:]]*\(' plugin --include='*.cpp' --include='*.h' | wc -l)
echo "check-text-conversions: $count ToWide/ToNarrow calls in plugin/ (at most $most)"
if [ "$count" -gt "$most" ]; then
  echo "check-text-conversions: $count conversions, more than $most: keep text in one form inside the plug-in (wide), converted where it leaves for the host or the system" >&2
  exit 1
fi
