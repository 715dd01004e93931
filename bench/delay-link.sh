#!/usr/bin/env bash
# Runs the upload benchmark over a delayed link: two network namespaces, each with a tap
# device on a vde_switch of its own, the two switches joined through wirefilter, which adds
# the delay and limits the bandwidth (this kernel has no netem). service/ serves in one
# namespace, build-release/upload_bench runs in the other. Everything made is removed when
# the script ends, however it ends. Needs root (ip netns) and bench/install-bench-deps.sh.
#
#   bench/delay-link.sh [--rtt MS] [--mbit N] [--bench PATH]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
rtt_ms=50
mbit=100
bench="$here/build-release/upload_bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --rtt) rtt_ms="$2"; shift 2 ;;
    --mbit) mbit="$2"; shift 2 ;;
    --bench) bench="$2"; shift 2 ;;
    *) echo "usage: $0 [--rtt MS] [--mbit N] [--bench PATH]" >&2; exit 2 ;;
  esac
done
for tool in ip vde_switch wirefilter lftp curl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run bench/install-bench-deps.sh" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "no $bench: build it (cmake -DCMAKE_BUILD_TYPE=Release)" >&2; exit 1; }

tag="ostrel$$"
service_ns="$tag-service" bench_ns="$tag-bench"
service_address=10.77.0.1 bench_address=10.77.0.2
work="$(mktemp -d /tmp/ostrel-delay-link.XXXXXX)"

cleanup() {
  set +e
  for pidfile in "$work"/*.pid; do
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
  done
  # The service ends its FTP child on SIGTERM; give it the moment it needs.
  for _ in $(seq 50); do
    [ -e "$work/state/ready" ] || break
    sleep 0.1
  done
  ip netns del "$service_ns" 2>/dev/null
  ip netns del "$bench_ns" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A namespace with its loopback, and a tap device on a switch of its own at the address.
make_end() {
  local ns="$1" address="$2" name="$3"
  ip netns add "$ns"
  ip netns exec "$ns" vde_switch --tap "tap-$name" --sock "$work/$name.switch" \
    --daemon --pidfile "$work/$name-switch.pid"
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" ip addr add "$address/24" dev "tap-$name"
  ip netns exec "$ns" ip link set "tap-$name" up
}
make_end "$service_ns" "$service_address" service
make_end "$bench_ns" "$bench_address" bench

# wirefilter's delay applies to each direction: half the round trip. Bandwidth in bytes/s.
bytes_per_second=$((mbit * 1000000 / 8))
wirefilter --vde-plug "$work/service.switch:$work/bench.switch" --delay $((rtt_ms / 2)) \
  --band "$bytes_per_second" --daemon --pidfile "$work/wirefilter.pid"

mkdir -p "$work/state"
echo "{\"reply_host\": \"$service_address\"}" >"$work/service.json"
ip netns exec "$service_ns" /usr/bin/python3 "$here/service/ostrel_service.py" \
  --state "$work/state" --host "$service_address" --config "$work/service.json" \
  >"$work/service.out" 2>&1 &
echo $! >"$work/service.pid"
for _ in $(seq 200); do
  [ -e "$work/state/ready" ] && break
  sleep 0.1
done
[ -e "$work/state/ready" ] || { cat "$work/service.out" >&2; echo "service/ did not start" >&2; exit 1; }

# In the background, so that a signal reaches the trap at once rather than after the bench;
# its temporary folders inside ours, so that they go too.
mkdir -p "$work/tmp"
ip netns exec "$bench_ns" env TMPDIR="$work/tmp" OSTREL_BENCH_SERVICE_STATE="$work/state" \
  OSTREL_BENCH_SERVICE_HOST="$service_address" OSTREL_BENCH_RTT_MS="$rtt_ms" \
  OSTREL_BENCH_BANDWIDTH="$bytes_per_second" "$bench" &
echo $! >"$work/bench.pid"
wait "$(cat "$work/bench.pid")"
