#!/usr/bin/env bash
# Starts a private PulseAudio server with two null output sinks and an input-only null source (a stand-in
# for a microphone), for the audio-output list. The first sink is the default output; the second lets a
# test change the system's default output while the program runs (pactl set-default-sink).
set -euo pipefail
scratch=$1
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=lumastage_null sink_properties=device.description=Lumastage_Null_Output" \
    --load="module-null-sink sink_name=lumastage_null_second sink_properties=device.description=Lumastage_Null_Output_2" \
    --load="module-null-source source_name=lumastage_null_source description=Lumastage_Null_Input" \
    --log-target=file:"$scratch/logs/pulse.log" &
echo $! > "$scratch/pids/sound-server"
for _ in $(seq 1 50); do
    if pactl info >/dev/null 2>&1; then
        pactl set-default-sink lumastage_null
        exit 0
    fi
    sleep 0.1
done
echo "warning: the sound server did not start; see $scratch/logs/pulse.log" >&2
