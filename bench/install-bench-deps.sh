#!/usr/bin/env bash
# Installs the Debian packages only the benchmarks need (the delayed link and the peers of
# the upload benchmark), so the build and the tests do not pull them.
set -euo pipefail

packages=(
  # two network namespaces joined through a virtual switch with a delay
  vde2 iproute2
  # peers of the upload benchmark
  curl lftp
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
