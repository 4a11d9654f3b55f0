#!/usr/bin/env bash
# Runs a command with the services that the tests talk to, each private to this run and on loopback. Every
# script in scripts/services/ starts one service (in name order), given a scratch folder: it writes the
# process ids to stop into pids/<service> and the environment the tests need as KEY=value lines into
# env/<service>. The command's exit code is this script's exit code, whatever the clean-up meets.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${LUMASTAGE_IN_TEST_SESSION:-}" != 1 ]; then
    export LUMASTAGE_IN_TEST_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d /tmp/lumastage-test-services.XXXXXX)
mkdir -p "$scratch/pids" "$scratch/env" "$scratch/logs"

stop_services() {
    local pids=() pid
    for file in "$scratch"/pids/*; do
        [ -f "$file" ] || continue
        while read -r pid; do
            [ -n "$pid" ] && pids+=("$pid")
        done < "$file"
    done
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    # A service that is still writing into the scratch folder would make its removal fail: wait for every
    # one to end (a stubborn one is killed after 5 s) before anything is removed.
    for pid in "${pids[@]}"; do
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
    done
    rm -rf "$scratch" 2>/dev/null || true
}
trap stop_services EXIT

export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

for service in "$here"/services/*.sh; do
    "$service" "$scratch" || echo "warning: $(basename "$service") failed to start" >&2
done
for file in "$scratch"/env/*; do
    [ -f "$file" ] || continue
    set -a
    # shellcheck disable=SC1090
    . "$file"
    set +a
done

"$@"
status=$?
exit "$status"
