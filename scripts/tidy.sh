#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: the bugprone and performance checks) over every source file
# below src/, with the compile commands of the clang build (build-clang/, configured here if
# needed; nothing is compiled; the other toolkit shell's files with those of build-clang-gtk3/
# or build-clang-gtk4/). Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ "${@:2}" >/dev/null
}
build=build-clang
configure "$build"
# The toolkit shell that configuration did not choose is read with its own compile commands.
other_shell=gtk4
[ "$(sed -n 's/^OSTREL_SHELL:STRING=//p' "$build/CMakeCache.txt")" = gtk4 ] && other_shell=gtk3
configure "$build-$other_shell" -DOSTREL_SHELL=$other_shell

tidy() {
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$1" --quiet 2>&1
}
# clang-tidy counts the warnings it hides in system headers; only findings are shown.
if ! output=$(git ls-files 'src/*.cpp' | grep -v "^src/shell/$other_shell/" | tidy "$build" &&
  git ls-files "src/shell/$other_shell/*.cpp" | tidy "$build-$other_shell"); then
  printf '%s\n' "$output" | grep -v ' warnings\? generated\.$'
  exit 1
fi
