#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (unit, integration, end-to-end)
# and the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) of the unit and
# integration tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"

status=0
scripts/with-session.sh ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ASAN_OPTIONS=detect_leaks=0 scripts/with-session.sh \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|integration' || status=1
exit $status
