#!/usr/bin/env bash
# Builds Ostrel, starts the local photo service on its usual ports and starts the program
# against it. The service stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

state=$(mktemp -d)
/usr/bin/python3 service/ostrel_service.py --state "$state" --auth-port 8462 &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "$state/ready" ] && break; sleep 0.1; done
echo "Local service: demo login demo, password demo; uploads arrive in $state"
./build/ostrel "$@"
