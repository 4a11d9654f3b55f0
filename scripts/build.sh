#!/usr/bin/env bash
# Configures and builds Lumastage and its tests into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${LUMASTAGE_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
# Automoc in an existing build dir does not notice a header that appeared since its last run (link errors
# "undefined reference to vtable"); when the set of headers changes, its caches start afresh.
headers_stamp=$(cd "$root" && find Lumastage tests -name '*.h' | sort | md5sum | cut -d' ' -f1)
if [ "$(cat "$build_dir/.headers-stamp" 2>/dev/null)" != "$headers_stamp" ]; then
    find "$build_dir" -type d -name '*_autogen' -prune -exec rm -rf {} +
    echo "$headers_stamp" > "$build_dir/.headers-stamp"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
