#!/usr/bin/env bash
# Configures and builds the program, the tests and the benchmarks into build/ (Ninja, RelWithDebInfo).
# Usage: scripts/build.sh [extra targets or ninja options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${MORVANELL_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -- "$@"
