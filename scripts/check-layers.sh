#!/usr/bin/env bash
# Fails when a source file includes across a forbidden layer boundary.
#
#   scripts/check-layers.sh [ROOT]     checks the tree at ROOT (default: the repository)
#   scripts/check-layers.sh --self-test  plants wrong includes in a scratch tree and
#                                        fails unless each one is caught
#
# Every #include "..." of a project header must name a folder the including
# folder may use (the table below, longest folder prefix wins), and the
# third-party headers of SDL, OpenGL, ImGui, Bullet, stb and libcurl may only
# appear in the folders that own those dependencies.
set -uo pipefail

# folder -> project folders it may include (prefixes). Keep in step with the
# CMake targets in CMakeLists.txt and with docs/architecture.md.
CORE="host/math host/scene host/time host/app host/services host/input"
HOST_AREAS="$CORE host/physics host/media host/render host/audio host/ui"
declare -A ALLOWED=(
  [host/math]="host/math"
  [host/services]="host/math host/services"
  [host/input]="host/math host/services host/input"
  [host/scene]="$CORE"
  [host/time]="$CORE"
  [host/app]="$CORE"
  [host/physics]="$CORE host/physics"
  [host/media]="$CORE host/media"
  [host/render]="$CORE host/render"
  [host/audio]="$CORE host/audio"
  [host/ui]="$CORE host/ui host/media host/render host/audio"
  [host/headless]="$HOST_AREAS host/headless"
  [host/window]="$HOST_AREAS host/headless host/window"
  [engine]="engine $HOST_AREAS"
  [demos]="demos engine $HOST_AREAS"
  [game]="game engine $HOST_AREAS"
  [apps]="apps game demos engine host"
  [tools]="tools apps game demos engine host"
  [bench]="bench engine host"
  [tests]="tests game demos engine host apps bench"
)

# Third-party headers (a regex on the <...> or "..." name) -> folders allowed to include them.
declare -A SYSTEM_RULES=(
  ['^(SDL2/|SDL\.h|SDL_)']="host/window apps tests/host/window"
  ['^(GL/|GLES|EGL/)']="host/window apps tests/host/window"
  ['^(imgui|backends/imgui)']="host/window apps tests/host/window"
  ['^(bt[A-Z]|LinearMath/|BulletCollision/|BulletDynamics/|bullet/)']="host/physics bench"
  ['^stb/']="host/media host/window tests/host/window tests/host/media"
  ['^curl/']="host/services"
)

INCLUDE_RE='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">]'

# The rule of the longest matching folder prefix of path, or empty.
folder_of() {
  local path=$1 best="" key
  for key in "${!ALLOWED[@]}"; do
    if [[ $path == "$key"/* && ${#key} -gt ${#best} ]]; then best=$key; fi
  done
  echo "$best"
}

starts_with_any() {
  local name=$1 prefix
  shift
  for prefix in "$@"; do
    if [[ $name == "$prefix"/* || $name == "$prefix" ]]; then return 0; fi
  done
  return 1
}

check_tree() {
  local root=$1 failures=0 file rel folder line name
  cd "$root" || return 2
  while IFS= read -r file; do
    rel=${file#./}
    folder=$(folder_of "$rel")
    [ -n "$folder" ] || continue
    # shellcheck disable=SC2086
    local allowed=(${ALLOWED[$folder]})
    while IFS= read -r line; do
      local lineno=${line%%:*}
      local text=${line#*:}
      if [[ $text =~ $INCLUDE_RE ]]; then
        name=${BASH_REMATCH[1]}
      else
        continue
      fi
      # A relative include names the header it resolves to.
      if [[ $name == ./* || $name == ../* ]]; then
        name=$(realpath -m --relative-to=. "$(dirname "$rel")/$name")
      fi
      # Project headers: a path whose first part is a top-level folder of the tree.
      local top=${name%%/*}
      if [[ $name == */* && -d $top && $top != "." ]]; then
        if ! starts_with_any "$name" "${allowed[@]}"; then
          echo "$rel:$lineno: includes \"$name\", but $folder/ may only include: ${allowed[*]}"
          failures=$((failures + 1))
        fi
        continue
      fi
      local rule
      for rule in "${!SYSTEM_RULES[@]}"; do
        if [[ $name =~ $rule ]]; then
          # shellcheck disable=SC2086
          if ! starts_with_any "$rel" ${SYSTEM_RULES[$rule]} && ! starts_with_any "$(dirname "$rel")" ${SYSTEM_RULES[$rule]}; then
            echo "$rel:$lineno: includes <$name>, which only ${SYSTEM_RULES[$rule]} may use"
            failures=$((failures + 1))
          fi
        fi
      done
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
  done < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.cpp' \) -print | sort)
  if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) across a layer boundary"
    return 1
  fi
  return 0
}

self_test() {
  local scratch status=0
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  mkdir -p "$scratch"/{engine/core,host/scene,host/window,host/physics,game,demos}
  # Each planted file must be reported; the clean one must not.
  local -a cases=(
    'engine/core/A.cpp|#include "host/window/Renderer.h"'
    'engine/core/B.cpp|#include <SDL2/SDL.h>'
    'engine/core/C.cpp|#include "game/Car.h"'
    'host/scene/D.cpp|#include <btBulletDynamicsCommon.h>'
    'host/scene/E.cpp|#include "host/physics/PhysicsWorld.h"'
    'game/F.cpp|#include <imgui.h>'
    'demos/G.cpp|#include "host/headless/HeadlessHost.h"'
    'engine/core/H.cpp|#include "../../host/window/Gl.h"'
  )
  local c file text
  for c in "${cases[@]}"; do
    file=${c%%|*}
    text=${c#*|}
    rm -f "$scratch"/engine/core/* "$scratch"/host/scene/* "$scratch"/game/* "$scratch"/demos/*
    echo "$text" > "$scratch/$file"
    if (check_tree "$scratch" > /dev/null); then
      echo "self-test: $file with '$text' was not reported"
      status=1
    fi
  done
  rm -f "$scratch"/engine/core/* "$scratch"/host/scene/* "$scratch"/game/* "$scratch"/demos/*
  printf '#include "host/scene/Scene.h"\n#include <vector>\n' > "$scratch/engine/core/Fine.cpp"
  printf '#include <btBulletDynamicsCommon.h>\n' > "$scratch/host/physics/Fine.cpp"
  if ! (check_tree "$scratch"); then
    echo "self-test: allowed includes were reported"
    status=1
  fi
  [ $status -eq 0 ] && echo "self-test: every planted include was caught"
  return $status
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit $?
fi
check_tree "${1:-$(dirname "$0")/..}"
