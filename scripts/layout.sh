#!/usr/bin/env bash
# Lays out a program folder: the built program, the browser client, the shipped report templates
# and images, and the empty data folders. Existing data (ini, database, edited templates) is kept.
# Usage: scripts/layout.sh PROGRAM HOME
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:?usage: layout.sh PROGRAM HOME}
home=${2:?usage: layout.sh PROGRAM HOME}
mkdir -p "$home/files/Reports" "$home/imgs" "$home/Reports" "$home/temp"
install -m 755 "$program" "$home/MorvanellWeb"
rm -rf "$home/assets"
cp -r "$root/platform/web/assets" "$home/assets"
# Shipped templates and images go in only where the folder does not have them yet.
if [ -d "$root/reports" ]; then
  find "$root/reports" -maxdepth 1 -type f -name '*.fr3' -exec cp -n {} "$home/files/Reports/" \;
fi
if [ -d "$root/imgs" ]; then cp -rn "$root/imgs/." "$home/imgs/"; fi
