#!/usr/bin/env bash
# Runs a command with the services that the tests talk to, each private to this run and on loopback:
# a D-Bus session with an unlocked gnome-keyring (Secret Service), and a PulseAudio server with a null sink.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${LUMASTAGE_IN_TEST_SESSION:-}" != 1 ]; then
    export LUMASTAGE_IN_TEST_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d /tmp/lumastage-test-services.XXXXXX)
cleanup() {
    [ -n "${pulse_pid:-}" ] && kill "$pulse_pid" 2>/dev/null || true
    [ -n "${keyring_pid:-}" ] && kill "$keyring_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

"$here/start-keyring.sh" "$scratch"
"$here/start-sound-server.sh" "$scratch"
[ -f "$scratch/keyring.pid" ] && keyring_pid=$(cat "$scratch/keyring.pid")
[ -f "$scratch/pulse.pid" ] && pulse_pid=$(cat "$scratch/pulse.pid")

"$@"
