#!/usr/bin/env bash
# Builds the Debian package of Ostrel in build-package/ (program only, no tests), checks it
# with lintian and prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/ostrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/ostrel_*.deb)
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error "$package" >&2
echo "$PWD/$package"
