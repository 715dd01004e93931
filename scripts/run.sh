#!/usr/bin/env bash
# Starts the local photo service on its usual port and, once it serves, builds Ostrel (the
# program only, in build-run/) and starts it against the service. The service stops when the
# program ends. Everything the service receives goes to a state folder in the user's cache
# folder, emptied at every start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

fail() {
  echo "run.sh: $*" >&2
  exit 1
}

auth_port=8462  # the address res/ostrel.ini gives the program
state="${XDG_CACHE_HOME:-$HOME/.cache}/ostrel-run"
rm -rf "$state"
mkdir -p "$state"

/usr/bin/python3 -c "import pyftpdlib, multipart" 2>/dev/null ||
  fail "the local service needs the Python modules pyftpdlib and multipart" \
    "(Debian: python3-pyftpdlib python3-multipart; scripts/install-deps.sh installs them)"

/usr/bin/python3 service/ostrel_service.py --state "$state" --auth-port "$auth_port" \
  >"$state/service-output.txt" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -e "$state/ready" ] && break
  kill -0 $service 2>/dev/null || break
  sleep 0.1
done
if [ ! -e "$state/ready" ]; then
  echo "run.sh: the local service did not start; its output:" >&2
  sed 's/^/  /' "$state/service-output.txt" >&2
  grep -q "Address already in use" "$state/service-output.txt" &&
    echo "run.sh: port $auth_port is taken by another program" >&2
  exit 1
fi

cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target ostrel
echo "Local service: demo login demo, password demo; uploads arrive in $state"
./build-run/ostrel "$@"
