#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: the bugprone and performance checks) over every source file
# below src/, with the compile commands of the clang build (build-clang/, configured here if
# needed; nothing is compiled). Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-clang
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# clang-tidy counts the warnings it hides in system headers; only findings are shown.
if ! output=$(git ls-files 'src/*.cpp' |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1); then
  printf '%s\n' "$output" | grep -v ' warnings\? generated\.$'
  exit 1
fi
