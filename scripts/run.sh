#!/usr/bin/env bash
# Starts the demo viewer on the default scene. On a machine without a display
# it runs the same program under a virtual display for a few seconds and
# writes a screenshot instead. Without the viewer it falls back to the
# headless simulator.
set -euo pipefail
BUILD=${1:-build/release}
SCENE=${SCENE:-assets/scenes/boxstack.scene.json}
VIEWER="$BUILD/apps/solvane-demos/solvane-demos"

if [ -x "$VIEWER" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$VIEWER" "$SCENE"
  fi
  if command -v xvfb-run >/dev/null; then
    SHOT="$BUILD/solvane-demos.png"
    echo "no display found: running the viewer under Xvfb for 240 frames (4 s of simulation)"
    LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" \
      "$VIEWER" "$SCENE" --frames 240 --screenshot "$SHOT" --no-audio --width 1280 --height 720
    echo "screenshot written to $SHOT"
    exit 0
  fi
  echo "no display and no xvfb-run: cannot show the viewer" >&2
fi

if [ -x "$BUILD/apps/solvane-sim" ]; then
  exec "$BUILD/apps/solvane-sim" "$SCENE" --steps 50 --every 10
fi
echo "nothing to run: neither $VIEWER nor $BUILD/apps/solvane-sim was built" >&2
exit 1
