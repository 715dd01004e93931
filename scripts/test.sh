#!/usr/bin/env bash
# Checks the tree and runs every test:
#   the format (clang-format), the include graph between the src/ folders, clang-tidy;
#   the GCC build: unit, integration, end-to-end and script tests, then the package test;
#   the clang build: unit and integration tests;
#   the AddressSanitizer + UndefinedBehaviorSanitizer build: unit and integration tests;
#   the ThreadSanitizer build: unit tests;
#   the program with the other toolkit shell: end-to-end tests.
# Each build has its own folder (build, build-clang, build-asan, build-tsan, build-gtk3 or
# build-gtk4 for the other shell); scripts/run.sh
# builds in build-run, so switching between the two rebuilds nothing. Prints each step's time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
status=0
timings=()

# step NAME COMMAND...: runs the command, notes its time, remembers a failure and goes on.
step() {
  local name=$1 start=$SECONDS result=passed
  shift
  echo "=== $name"
  "$@" || { result=FAILED; status=1; }
  timings+=("$(printf '%-38s %4d s  %s' "$name" $((SECONDS - start)) "$result")")
}

check_format() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null &&
    cmake --build "$folder" -j "$jobs"
}

# The program alone, for the end-to-end tests.
build_program() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null &&
    cmake --build "$folder" -j "$jobs" --target ostrel
}

in_session() {
  scripts/with-session.sh "$@"
}

# ThreadSanitizer cannot map its shadow memory with the widest address randomisation.
no_aslr=()
setarch "$(uname -m)" -R true 2>/dev/null && no_aslr=(setarch "$(uname -m)" -R)

step "format" check_format
step "include graph" python3 scripts/include-graph.py
step "build gcc" build build
# The toolkit shell that the configuration did not choose (the default is gtk3 on Debian 12).
other_shell=gtk4
[ "$(sed -n 's/^OSTREL_SHELL:STRING=//p' build/CMakeCache.txt)" = gtk4 ] && other_shell=gtk3
step "clang-tidy" bash scripts/tidy.sh
step "build clang" build build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
step "build asan+ubsan" build build-asan -DOSTREL_SANITIZE=address
step "build tsan" build build-tsan -DOSTREL_SANITIZE=thread
step "build $other_shell shell" build_program "build-$other_shell" -DOSTREL_SHELL=$other_shell

step "tests gcc (unit, integration, scripts)" in_session \
  ctest --test-dir build --output-on-failure -j "$jobs" -LE 'e2e|package'
# Each end-to-end test runs a display server, the web view's processes and the driver: a
# third of the cores keeps their waits for the window far from their limits. A window test
# that fails is run once more: a loaded machine now and then starves a WebDriver session's
# start, and a real fault fails both times.
e2e_jobs=$(((jobs + 2) / 3))
step "tests gcc (e2e)" in_session \
  ctest --test-dir build --output-on-failure -j "$e2e_jobs" -L e2e -LE a11y --repeat until-pass:2
# In a session of its own: the accessibility bus that the other window tests' programs started
# is gone with their displays.
step "tests gcc (a11y)" in_session \
  ctest --test-dir build --output-on-failure -L a11y --repeat until-pass:2
step "tests $other_shell shell (e2e)" in_session \
  ctest --test-dir "build-$other_shell" --output-on-failure -j "$e2e_jobs" -L e2e \
  --repeat until-pass:2
# Alone: it builds the package with every core and installs it on this machine (root only).
step "tests gcc (package)" in_session ctest --test-dir build --output-on-failure -L package
step "tests clang (unit, integration)" in_session \
  ctest --test-dir build-clang --output-on-failure -j "$jobs" -L 'unit|integration'
step "tests asan+ubsan (unit, integration)" env ASAN_OPTIONS=detect_leaks=0 scripts/with-session.sh \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|integration'
step "tests tsan (unit)" env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "${no_aslr[@]}" scripts/with-session.sh \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L unit

echo "=== times"
printf '%s\n' "${timings[@]}"
exit $status
