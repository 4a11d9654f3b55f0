#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumastage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build_dir=${LUMASTAGE_BUILD_DIR:-$root/build}
if [ ! -x "$build_dir/Lumastage/app/lumastage" ]; then
    echo "Lumastage has no application window yet: the libraries and their tests are built, nothing to start."
    exit 0
fi
exec "$build_dir/Lumastage/app/lumastage" "$@"
