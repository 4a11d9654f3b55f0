#!/usr/bin/env bash
# Installs what running Lumastage needs and is missing, builds the program (without its tests), and starts it.
# Arguments go to the program (a show file to open, --help, --version).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" runtime build
"$root/scripts/build.sh" -DLUMASTAGE_BUILD_TESTS=OFF
build_dir=${LUMASTAGE_BUILD_DIR:-$root/build}
exec "$build_dir/Lumastage/app/lumastage" "$@"
