#!/usr/bin/env bash
# Builds the program and runs it from a ready program folder (run/ by default, or MORVANELL_HOME):
#   run/MorvanellWeb       the program
#   run/MorvanellWeb.ini   its settings (written on first start: section [Port] key HTTP=8091)
#   run/files/             the data folder (the database, DatabasePath.ini, Reports/ templates)
#   run/imgs/, run/Reports/, run/assets/ (the browser client)
# Stop it with Ctrl+C (or SIGTERM). Extra arguments are ignored by the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home="${MORVANELL_HOME:-$root/run}"
"$root/scripts/install-deps.sh" --runtime
MORVANELL_BUILD_DIR="${MORVANELL_BUILD_DIR:-$root/build-run}" \
MORVANELL_CMAKE_ARGS="-DMORVANELL_TESTS=OFF -DMORVANELL_BENCH=OFF" \
  "$root/scripts/build.sh" MorvanellWeb
build="${MORVANELL_BUILD_DIR:-$root/build-run}"
"$root/scripts/layout.sh" "$build/app/MorvanellWeb" "$home"
cd "$home"
exec ./MorvanellWeb
