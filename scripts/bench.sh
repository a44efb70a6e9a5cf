#!/usr/bin/env bash
# Runs the Solvane-against-Bullet benchmark and plots the sweep.
set -euo pipefail
BUILD=${1:-build/release}
shift || true
mkdir -p docs/images
"$BUILD/bench/solvane-bench" --sweep-csv="$BUILD/bench-sweep.csv" "$@"
if command -v gnuplot >/dev/null; then
  gnuplot -e "csv='$BUILD/bench-sweep.csv'; out='docs/images/bench-sweep.png'" bench/plot_sweep.gp
  echo "sweep plot written to docs/images/bench-sweep.png"
fi
