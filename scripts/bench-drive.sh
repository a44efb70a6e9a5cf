#!/usr/bin/env bash
# Frame time of a drive: the scripted drift of bench/drive-frame-times.json on
# track 1, drawn by Mesa's software renderer at 1280x720 on two cores (under
# Xvfb when there is no display), at each quality level.
#
#   scripts/bench-drive.sh [BUILD]
set -euo pipefail
BUILD=${1:-build/release}
GAME="$BUILD/apps/solvane-game/solvane-game"
if [ ! -x "$GAME" ]; then
  echo "bench-drive: $GAME is not built (windowed build needed); skipped"
  exit 0
fi
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
run() {
  LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 "$GAME" --scene Game --settings-dir "$settings" \
    --script bench/drive-frame-times.json --no-audio --no-vsync --width 1280 --height 720 --quality "$1" \
    --report-frame-times 2>&1 >/dev/null | grep "frame times" || echo "frame times: (no report)"
}
echo "Drive frame times (software renderer, 1280x720, 2 cores):"
for q in low medium high; do
  rm -rf "${settings:?}"/*
  if [ -n "${DISPLAY:-}" ]; then line=$(run "$q"); else line=$(xvfb-run -a -s "-screen 0 1280x720x24" bash -c "$(declare -f run); GAME='$GAME' settings='$settings' run $q"); fi
  echo "  $q: ${line#frame times: }"
done
