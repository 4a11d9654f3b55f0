#!/usr/bin/env bash
# Starts gnome-keyring's Secret Service on the current D-Bus session with an unlocked login collection.
set -euo pipefail
scratch=$1
# The unlock password must not be empty: an empty one makes the daemon ask through a graphical prompt.
out=$(echo -n lumastage-test | gnome-keyring-daemon --unlock --components=secrets)
# The daemon forks; remember it so the caller can stop it.
pgrep -n -u "$(id -u)" gnome-keyring-d > "$scratch/keyring.pid" || true
echo "$out" | sed -n 's/^GNOME_KEYRING_CONTROL=//p' > "$scratch/keyring.control" || true
