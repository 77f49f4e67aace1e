#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing MorvanellWeb need.
# Idempotent: prints nothing and changes nothing when every package is already there.
# Usage: scripts/install-deps.sh [--runtime]   (--runtime: only what building and running need)
set -euo pipefail

build_pkgs=(
  cmake ninja-build g++ pkg-config ccache
  libsqlite3-dev libpq-dev
  libcpp-httplib-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev fonts-noto-core libpugixml-dev libqrencode-dev
  libjpeg-dev zlib1g-dev libcurl4-openssl-dev libicu-dev libldap-dev libmariadb-dev
)
test_pkgs=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  postgresql mariadb-server slapd ldap-utils openssl
  poppler-utils chromium
)

pkgs=("${build_pkgs[@]}")
[ "${1:-}" = "--runtime" ] || pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The browser tests drive Chromium through Node.js; a machine that has node and npm from elsewhere
# keeps them (Debian's npm conflicts with other Node.js builds).
if [ "${1:-}" != "--runtime" ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Services installed here are started by the test script itself, never at boot of the package.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
