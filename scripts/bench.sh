#!/usr/bin/env bash
# Runs the Solvane-against-Bullet benchmark; the table goes to standard output
# and to BUILD/bench.md, the sweep to BUILD/bench-sweep.csv and its plot to
# BUILD/bench-sweep.png.
#
#   scripts/bench.sh [BUILD] [--docs] [solvane-bench options...]
#
# With --docs the table replaces the one in docs/benchmarks.md (between the
# bench-table markers) and the plot replaces docs/images/bench-sweep.png.
set -euo pipefail
BUILD=${1:-build/release}
shift || true
DOCS=0
if [ "${1:-}" = "--docs" ]; then
  DOCS=1
  shift
fi
"$BUILD/bench/solvane-bench" --sweep-csv="$BUILD/bench-sweep.csv" "$@" | tee "$BUILD/bench.md"
if command -v gnuplot >/dev/null; then
  # A filtered run may have no sweep to plot; the table still counts.
  rm -f "$BUILD/bench-sweep.png"
  if gnuplot -e "csv='$BUILD/bench-sweep.csv'; out='$BUILD/bench-sweep.png'" bench/plot_sweep.gp 2>/dev/null; then
    echo "sweep plot written to $BUILD/bench-sweep.png"
  else
    rm -f "$BUILD/bench-sweep.png"
    echo "no sweep plot: the run measured no sweep cases"
  fi
fi
if [ $DOCS -eq 1 ]; then
  if ! grep -q '<!-- bench-table -->' docs/benchmarks.md || ! grep -q '<!-- /bench-table -->' docs/benchmarks.md; then
    echo "docs/benchmarks.md: no <!-- bench-table --> ... <!-- /bench-table --> markers to replace" >&2
    exit 1
  fi
  awk -v tablefile="$BUILD/bench.md" '
    /<!-- bench-table -->/ { print; print ""; while ((getline line < tablefile) > 0) { if (line != "") seen = 1; if (seen) print line }; print ""; skip = 1; next }
    /<!-- \/bench-table -->/ { skip = 0 }
    !skip { print }' docs/benchmarks.md > "$BUILD/benchmarks.md.new"
  mv "$BUILD/benchmarks.md.new" docs/benchmarks.md
  if [ -f "$BUILD/bench-sweep.png" ]; then cp "$BUILD/bench-sweep.png" docs/images/bench-sweep.png; fi
  echo "docs/benchmarks.md and docs/images/bench-sweep.png refreshed"
fi
