#!/usr/bin/env bash
# Starts a private system D-Bus and an avahi-daemon that answers on it, the daemon in network and mount
# namespaces of its own: mDNS stays on a loopback that no other run (and no real network) shares, and its
# pid file and socket under /run are its own. The tests reach the daemon through DBUS_SYSTEM_BUS_ADDRESS.
set -euo pipefail
scratch=$1
dir="$scratch/avahi"
mkdir -p "$dir/run"

# The system bus configuration with our socket, in the foreground, without a user switch or service
# activation (activation would try to start the real daemon).
sed -e "s#<listen>.*</listen>#<listen>unix:path=$dir/system_bus_socket</listen>#" \
    -e '/<pidfile>/d' -e '/<fork\/>/d' -e '/<syslog\/>/d' -e '/<user>/d' \
    -e '/<standard_system_servicedirs\/>/d' -e '/<servicehelper>/d' \
    -e 's#<includedir>system.d</includedir>#<includedir>/usr/share/dbus-1/system.d</includedir>#' \
    /usr/share/dbus-1/system.conf > "$dir/system.conf"
dbus-daemon --config-file="$dir/system.conf" --nofork > "$scratch/logs/system-bus.log" 2>&1 &
echo $! > "$scratch/pids/avahi"
address="unix:path=$dir/system_bus_socket"
for _ in $(seq 1 50); do
    [ -S "$dir/system_bus_socket" ] && break
    sleep 0.1
done

cat > "$dir/avahi-daemon.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-addresses=yes
[reflector]
enable-reflector=no
CONF

# unshare execs the shell and the shell execs the daemon: the pid below is the daemon's.
DBUS_SYSTEM_BUS_ADDRESS="$address" unshare --net --mount sh -c "
    ip link set lo up && ip link set lo multicast on &&
    mount --bind '$dir/run' /run &&
    exec avahi-daemon -f '$dir/avahi-daemon.conf' --no-chroot --no-drop-root --no-rlimits" \
    > "$scratch/logs/avahi-daemon.log" 2>&1 &
echo $! >> "$scratch/pids/avahi"
echo "DBUS_SYSTEM_BUS_ADDRESS=$address" > "$scratch/env/avahi"

for _ in $(seq 1 50); do
    grep -q 'Server startup complete' "$scratch/logs/avahi-daemon.log" 2>/dev/null && exit 0
    sleep 0.1
done
echo "warning: avahi-daemon did not start; see $scratch/logs/avahi-daemon.log" >&2
exit 1
