#!/usr/bin/env bash
# Starts a program of the build: the game (default) or the demo viewer.
#   scripts/run.sh BUILD [game|demos]
# On a machine without a display it runs the same program under a virtual
# display for a few seconds of game time and writes a screenshot instead.
# Without the windowed programs it falls back to the headless simulator.
set -euo pipefail
BUILD=${1:-build/release}
WHAT=${2:-game}
SCENE=${SCENE:-assets/scenes/boxstack.scene.json}
XVFB=(xvfb-run -a -s "-screen 0 1280x720x24")

case "$WHAT" in
  game)
    PROGRAM="$BUILD/apps/solvane-game/solvane-game"
    ARGS=()
    # The start-up chain reaches the title screen after about 11 s of game time.
    FRAMES=780
    WHY="the start-up chain to the title screen"
    ;;
  demos)
    PROGRAM="$BUILD/apps/solvane-demos/solvane-demos"
    ARGS=("$SCENE")
    FRAMES=240
    WHY="4 s of simulation"
    ;;
  *)
    echo "usage: scripts/run.sh BUILD [game|demos]" >&2
    exit 2
    ;;
esac
NAME=$(basename "$PROGRAM")

if [ -x "$PROGRAM" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$PROGRAM" "${ARGS[@]}"
  fi
  if command -v xvfb-run >/dev/null; then
    SHOT="$BUILD/$NAME.png"
    echo "no display found: running $NAME under Xvfb for $FRAMES frames ($WHY)"
    LIBGL_ALWAYS_SOFTWARE=1 "${XVFB[@]}" \
      "$PROGRAM" "${ARGS[@]}" --frames "$FRAMES" --screenshot "$SHOT" --no-audio --width 1280 --height 720
    echo "screenshot written to $SHOT"
    exit 0
  fi
  echo "no display and no xvfb-run: cannot show $NAME" >&2
fi

if [ -x "$BUILD/apps/solvane-sim" ]; then
  exec "$BUILD/apps/solvane-sim" "$SCENE" --steps 50 --every 10
fi
echo "nothing to run: $PROGRAM was not built" >&2
exit 1
