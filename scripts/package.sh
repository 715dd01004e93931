#!/usr/bin/env bash
# Builds the Debian package of Ostrel in build-package/ (program only, no tests), checks it
# with lintian and prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build-package
# Debian's own compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DOSTREL_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/ostrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/ostrel_*.deb)
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error "$package" >&2
echo "$PWD/$package"
