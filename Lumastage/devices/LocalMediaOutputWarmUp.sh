#!/usr/bin/env bash
# Makes LocalMediaOutputWarmUp.mp4, the clip that every new local output window plays unseen and unheard so
# that the media backend has set itself up before the first GO (LocalMediaOutputWindow::startWarmUp): 1.2 s of
# black 1920x1080 at 25 fps in H.264 (High profile, 4:2:0, tagged BT.709 limited range, so that its pictures
# take the colour conversion of a broadcast HD file), with a silent 48 kHz stereo AAC track. x264's slowest
# preset keeps it at about 6 KB. Uses Debian's ffmpeg (scripts/packages.txt).
# Usage: LocalMediaOutputWarmUp.sh [output file; default: the clip beside this script]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/LocalMediaOutputWarmUp.mp4}
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=black:s=1920x1080:r=25:d=1.2" \
    -f lavfi -i "anullsrc=r=48000:cl=stereo" \
    -t 1.2 -shortest \
    -c:v libx264 -preset veryslow -pix_fmt yuv420p -colorspace bt709 -color_range tv \
    -c:a aac \
    "$out"
