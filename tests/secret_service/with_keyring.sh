#!/usr/bin/env bash
# Runs a test program with a secret service of its own: a private session bus and a keyring daemon
# whose keyrings live in a fresh, temporary home, so the user's own keyring is never touched.
# Usage: with_keyring.sh [--no-keyring] PROGRAM [ARGS...]
# --no-keyring: the service runs but has no keyring to store in, and no display to ask for one.
set -euo pipefail
unlock=1
if [ "${1:-}" = --no-keyring ]; then
  unlock=0
  shift
fi
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "with_keyring.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset ZENTREL_SECRET_SERVICE DISPLAY WAYLAND_DISPLAY
# With a keyring: the login keyring, created and unlocked with a password of the test's own. The
# daemon ends with the bus.
exec dbus-run-session -- bash -c '
  if [ "$0" = 1 ]; then printf "zentrel-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  else gnome-keyring-daemon --start --components=secrets >/dev/null; fi && exec "$@"' "$unlock" "$@"
