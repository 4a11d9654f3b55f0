#!/usr/bin/env bash
# Starts a private X server with two screens, :N.0 and :N.1, which Qt shows as two QScreens: the first is
# the primary screen, the second an external screen for the local output windows. Xvfb cannot place the
# heads of a Xinerama layout (both start at 0,0) nor add RANDR monitors, so the second screen is an X screen
# of its own. The bare root is white (-wr), which tells an uncovered screen from a black output window.
# A second X server with a single screen serves the views that show or hide things by the number of screens
# (LUMASTAGE_SINGLE_SCREEN_DISPLAY).
set -euo pipefail
scratch=$1

# Starts one Xvfb with the given screen options; prints its display (":N") once it accepts connections.
start_xvfb() {
    local name=$1
    shift
    local display_file="$scratch/$name.display"
    # Xvfb picks a free display number and writes it to descriptor 3 once it accepts connections.
    Xvfb -displayfd 3 -nolisten tcp -noreset -wr +extension RANDR "$@" \
        3>"$display_file" >"$scratch/logs/$name.log" 2>&1 &
    echo $! >> "$scratch/pids/xvfb"
    for _ in $(seq 1 100); do
        if [ -s "$display_file" ]; then
            echo ":$(head -n 1 "$display_file")"
            return 0
        fi
        sleep 0.1
    done
    echo "warning: Xvfb did not start; see $scratch/logs/$name.log" >&2
    return 1
}

: > "$scratch/env/xvfb"
if display=$(start_xvfb xvfb -screen 0 640x360x24 -screen 1 640x360x24); then
    echo "DISPLAY=$display" >> "$scratch/env/xvfb"
fi
if display=$(start_xvfb xvfb-single -screen 0 640x360x24); then
    echo "LUMASTAGE_SINGLE_SCREEN_DISPLAY=$display" >> "$scratch/env/xvfb"
fi
