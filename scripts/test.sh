#!/usr/bin/env bash
# Builds everything and runs all tests: installs what is missing, starts the test database
# servers on loopback, runs CTest and stops the servers again. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${MORVANELL_BUILD_DIR:-$root/build}"

services=$(mktemp -d /tmp/morvanell-test.XXXXXX)
trap '"$root/scripts/test-services.sh" stop "$services"' EXIT
"$root/scripts/test-services.sh" start "$services"
set -a; . "$services/env"; set +a

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
