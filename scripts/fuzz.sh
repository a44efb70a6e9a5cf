#!/usr/bin/env bash
# fuzz.sh BUILD SECONDS [TARGET...]: runs each fuzz target of a fuzz build
# (default: all listed in BUILD/fuzz/targets.txt) for SECONDS, starting from its
# seed files and the corpus kept from earlier runs (BUILD/fuzz-corpus/TARGET).
# A finding is written to BUILD/fuzz-findings/ and fails the run; the last
# lines print each target's executions.
set -euo pipefail
BUILD=${1:?usage: fuzz.sh BUILD SECONDS [TARGET...]}
SECONDS_EACH=${2:?usage: fuzz.sh BUILD SECONDS [TARGET...]}
shift 2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$BUILD" && pwd)
if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < "$BUILD/fuzz/targets.txt"
fi
mkdir -p "$BUILD/fuzz-findings"
summary=()
status=0
for t in "${TARGETS[@]}"; do
  [ -n "$t" ] || continue
  corpus="$BUILD/fuzz-corpus/$t"
  seeds="$BUILD/fuzz-seeds/$t"
  mkdir -p "$corpus" "$seeds"
  # Seeds are committed files, copied so that libFuzzer never writes beside them.
  while IFS= read -r f; do
    [ -n "$f" ] && cp -f "$f" "$seeds/"
  done < "$BUILD/fuzz/$t.seeds"
  log="$BUILD/fuzz-findings/$t.log"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  if "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="$ROOT/fuzz/json.dict" -artifact_prefix="$BUILD/fuzz-findings/$t-" "$corpus" "$seeds" >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING (see $log and $BUILD/fuzz-findings/$t-*)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  summary+=("$t: $runs executions in ${SECONDS_EACH}s, $result")
done
printf 'fuzz: %s\n' "${summary[@]}"
exit $status
