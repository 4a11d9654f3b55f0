#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with the services the tests talk to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLUMASTAGE_BUILD_TESTS=ON
build_dir=${LUMASTAGE_BUILD_DIR:-$root/build}
exec "$root/scripts/with-test-services.sh" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
