#!/usr/bin/env bash
# Starts the main program. Until the game and the viewer exist it runs the
# headless simulator on the default scene.
set -euo pipefail
BUILD=${1:-build/release}
SCENE=assets/scenes/freefall.scene.json
if [ -x "$BUILD/apps/solvane-sim" ]; then
  exec "$BUILD/apps/solvane-sim" "$SCENE" --steps 50 --every 10
fi
echo "nothing to run yet: $BUILD/apps/solvane-sim was not built" >&2
exit 1
