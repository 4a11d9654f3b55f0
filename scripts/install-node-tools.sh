#!/usr/bin/env bash
# Installs the npm packages the browser tests use (tests/remote/browser), exactly as locked. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/tests/remote/browser"
if [ ! -f "$dir/node_modules/.package-lock.json" ] || ! cmp -s "$dir/package-lock.json" "$dir/.installed-lock"; then
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts)
    cp "$dir/package-lock.json" "$dir/.installed-lock"
fi
