#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are not installed yet; safe to run again.
# Arguments name the groups to install (runtime, build, test, benchmark); none means runtime, build and test,
# and --benchmarks means those three and the benchmark group. With the test group come the browser tests'
# Node modules.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
    groups=(runtime build test)
elif [ "${groups[*]}" = --benchmarks ]; then
    groups=(runtime build test benchmark)
fi

mapfile -t wanted < <(awk -v groups=" ${groups[*]} " '
    /^[[:space:]]*(#|$)/ { next }
    /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
    index(groups, " " group " ") { print $1 }
' "$here/packages.txt")

with_test_modules=false
[[ " ${groups[*]} " == *" test "* ]] && with_test_modules=true
finish() { if $with_test_modules; then exec "$here/install-browser-test-modules.sh"; fi; exit 0; }

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && finish

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
finish
