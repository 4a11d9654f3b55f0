#!/usr/bin/env bash
# Installs every Debian package in scripts/packages.txt that is not installed yet. Safe to run again.
# With --benchmarks it installs the packages marked "benchmark:" (used by the on-demand benchmarks only) too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --benchmarks ]; then
    mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt" | sed 's/^benchmark://')
else
    mapfile -t wanted < <(grep -vE '^\s*(#|$|benchmark:)' "$here/packages.txt")
fi

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exec "$here/install-browser-test-modules.sh"

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
"$here/install-browser-test-modules.sh"
