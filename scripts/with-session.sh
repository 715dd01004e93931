#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own D-Bus session bus, an unlocked
# Secret Service (gnome-keyring) and, unless a display is given, a virtual X display.
# Usage: scripts/with-session.sh COMMAND [ARGS...]
set -euo pipefail

if [ -z "${OSTREL_IN_SESSION:-}" ]; then
  export OSTREL_IN_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

session_home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$session_home"' EXIT
export XDG_RUNTIME_DIR="$session_home/run" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
mkdir -p "$session_home/keyrings-home"
# The keyring daemon keeps its files below XDG_DATA_HOME; it creates and unlocks the login
# keyring (the default collection) only when given a non-empty password.
eval "$(printf 'ostrel-session' | XDG_DATA_HOME="$session_home/keyrings-home" \
  gnome-keyring-daemon --daemonize --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL GNOME_KEYRING_PID 2>/dev/null || true

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
    break
  done
fi
# The accessibility bus, which the session bus starts on demand, then keeps its socket in this
# session's runtime folder, apart from the other sessions running beside this one.
dbus-update-activation-environment XDG_RUNTIME_DIR DISPLAY
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
"$@"
