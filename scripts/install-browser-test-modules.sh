#!/usr/bin/env bash
# Installs the Node modules of the browser tests (tests/browser: playwright-core, which drives Debian's
# Chromium and never downloads a browser of its own). Runs again only when the lock file changed.
set -euo pipefail
dir=$(cd "$(dirname "$0")/../tests/browser" && pwd)
stamp="$dir/node_modules/.package-lock.json"
if [ -f "$stamp" ] && [ ! "$dir/package-lock.json" -nt "$stamp" ]; then
    exit 0
fi
if ! command -v npm >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm
fi
cd "$dir"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
