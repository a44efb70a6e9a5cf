#!/usr/bin/env bash
# Runs every test of a build folder. Window tests (label gui) run under a
# virtual display when no display is present.
#
# Under the sanitizers the leak checker's own tracer now and then crashes at a
# window test's exit, beside the software renderer's threads ("LeakSanitizer
# has encountered a fatal error" after the test passed): the checker failed,
# not the test. Tests that failed only that way are run again (twice at most,
# leak check still on); any other failure stands.
set -euo pipefail
BUILD=${1:-build/release}
cd "$BUILD"
run() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$(nproc)" "$@"
  else
    ctest --output-on-failure -j "$(nproc)" "$@"
  fi
}
# Names of the failed tests of the last run whose output shows the tracer's
# crash; exits 1 when some other test failed.
tracer_crashes() {
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3; crash = 0 }
       /LeakSanitizer has encountered a fatal error/ { crash = 1 }
       /^Test Failed\./ { if (crash) print name; else other = 1 }
       END { exit other }' Testing/Temporary/LastTest.log
}
if run; then exit 0; fi
grep -q 'SOLVANE_SANITIZE:BOOL=ON' CMakeCache.txt 2>/dev/null || exit 1
for attempt in 1 2; do
  names=$(tracer_crashes) || exit 1
  [ -n "$names" ] || exit 1
  echo "test.sh: the leak checker's tracer crashed at the exit of: $names; running them again"
  if run -R "^($(echo $names | tr ' ' '|'))\$"; then exit 0; fi
done
exit 1
