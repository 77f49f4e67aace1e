#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, RelWithDebInfo): the program, the tests and the
# benchmarks, or only the targets named. Extra cmake options for a first configure come from
# MORVANELL_CMAKE_ARGS; another build folder from MORVANELL_BUILD_DIR.
# Usage: scripts/build.sh [targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${MORVANELL_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
    ${MORVANELL_CMAKE_ARGS:-} >/dev/null
fi
if [ $# -gt 0 ]; then cmake --build "$build" --target "$@"; else cmake --build "$build"; fi
