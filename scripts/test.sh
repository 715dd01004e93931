#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (unit, integration, end-to-end)
# and the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) of the unit and
# integration tests; and the program with the other toolkit shell (build-gtk3 or build-gtk4)
# under the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
shell=$(sed -n 's/^OSTREL_SHELL:STRING=//p' build/CMakeCache.txt)
other_shell=gtk4
[ "$shell" = gtk4 ] && other_shell=gtk3
cmake -S . -B "build-$other_shell" -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SHELL=$other_shell >/dev/null
cmake --build "build-$other_shell" -j "$jobs" --target ostrel

status=0
scripts/with-session.sh ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ASAN_OPTIONS=detect_leaks=0 scripts/with-session.sh \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|integration' || status=1
scripts/with-session.sh ctest --test-dir "build-$other_shell" --output-on-failure -j "$jobs" \
  -L e2e || status=1
exit $status
