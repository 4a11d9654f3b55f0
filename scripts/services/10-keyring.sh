#!/usr/bin/env bash
# Starts gnome-keyring's Secret Service on the current D-Bus session with an unlocked login collection.
set -euo pipefail
scratch=$1
# The unlock password must not be empty: an empty one makes the daemon ask through a graphical prompt.
echo -n lumastage-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# The daemon forks. Ask this session's bus which process owns the Secret Service, so that the clean-up
# stops that one and never another session's daemon.
for _ in $(seq 1 50); do
    pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
        awk '/uint32/ {print $2}') || true
    if [ -n "${pid:-}" ]; then
        echo "$pid" > "$scratch/pids/keyring"
        exit 0
    fi
    sleep 0.1
done
echo "warning: the Secret Service did not appear on the session bus" >&2
