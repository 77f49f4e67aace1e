#!/usr/bin/env bash
# The road of a newcomer in headless Chromium: the program laid out in an empty folder, started
# on a free port (its first start makes the club database), driven through the login, the
# language switch and the log-off. Usage: run-road.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program=${1:?usage: run-road.sh PROGRAM [SCREENSHOT_DIR]}
shots=${2:-$here/screenshots}
mkdir -p "$shots"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
home=$(mktemp -d /tmp/morvanell-road.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
"$root/scripts/layout.sh" "$program" "$home" >/dev/null
port=$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")
printf '[Port]\nHTTP=%s\n' "$port" > "$home/MorvanellWeb.ini"
(cd "$home" && exec ./MorvanellWeb) >"$home/out.txt" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -q 'listening on' "$home/out.txt" && break
  kill -0 "$pid" 2>/dev/null || { cat "$home/out.txt" >&2; exit 1; }
  sleep 0.1
done
grep -q 'listening on' "$home/out.txt" || { echo "the program did not start" >&2; cat "$home/out.txt" >&2; exit 1; }
cd "$here"
BASE_URL="http://127.0.0.1:$port" PROGRAM_HOME="$home" SHOT_DIR="$shots" node --test --test-concurrency=1 road.test.mjs
