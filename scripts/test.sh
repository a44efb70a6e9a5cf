#!/usr/bin/env bash
# Runs every test of a build folder. Window tests (label gui) run under a
# virtual display when no display is present.
set -euo pipefail
BUILD=${1:-build/release}
cd "$BUILD"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$(nproc)"
fi
exec ctest --output-on-failure -j "$(nproc)"
