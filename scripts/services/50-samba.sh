#!/usr/bin/env bash
# Starts a private Samba server on 127.0.0.1:4450 for the media sync tests: the share "media" (writable)
# and "readonly", both for the user root with a password made up for this run, and "guest" (writable), open
# to a guest login without a user or password. A wrong password or an unknown user is never turned into a
# guest login: it is refused.
set -euo pipefail
scratch=$1
dir="$scratch/samba"
port=4450
# Another test session on this machine may hold the usual port: take a free one then.
if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
    for candidate in $(shuf -i 20000-60000 -n 50); do
        if ! (exec 3<>/dev/tcp/127.0.0.1/$candidate) 2>/dev/null; then
            port=$candidate
            break
        fi
    done
fi
mkdir -p "$dir"/{private,lock,state,cache,pid,ncalrpc,log,share,ro,guest}
# Something to find on the read-only share, and a folder the tests cannot write into.
echo "present" > "$dir/ro/present.txt"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')

cat > "$dir/smb.conf" <<CONF
[global]
   server role = standalone server
   interfaces = 127.0.0.1
   bind interfaces only = yes
   smb ports = $port
   disable netbios = yes
   security = user
   map to guest = Never
   server min protocol = SMB2
   passdb backend = tdbsam:$dir/private/passdb.tdb
   private dir = $dir/private
   lock directory = $dir/lock
   state directory = $dir/state
   cache directory = $dir/cache
   pid directory = $dir/pid
   ncalrpc dir = $dir/ncalrpc
   log file = $dir/log/%m.log
   load printers = no
   printcap name = /dev/null
   disable spoolss = yes
[media]
   path = $dir/share
   read only = no
   valid users = root
   force user = root
[readonly]
   path = $dir/ro
   read only = yes
   valid users = root
[guest]
   path = $dir/guest
   read only = no
   guest ok = yes
   force user = root
CONF

# The password goes through standard input, never through an argument.
printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$dir/smb.conf" -s -a root >"$scratch/logs/smbpasswd.log" 2>&1
# smbd stops its whole process group when it ends: a session of its own keeps the wrapper out of that.
setsid smbd --foreground --no-process-group -s "$dir/smb.conf" >"$scratch/logs/smbd.log" 2>&1 &
echo $! > "$scratch/pids/samba"

{
    echo "LUMASTAGE_TEST_SMB_HOST=127.0.0.1"
    echo "LUMASTAGE_TEST_SMB_PORT=$port"
    echo "LUMASTAGE_TEST_SMB_USER=root"
    echo "LUMASTAGE_TEST_SMB_PASSWORD=$password"
    echo "LUMASTAGE_TEST_SMB_SHARE=media"
    echo "LUMASTAGE_TEST_SMB_SHARE_DIR=$dir/share"
    echo "LUMASTAGE_TEST_SMB_RO_SHARE=readonly"
    echo "LUMASTAGE_TEST_SMB_RO_DIR=$dir/ro"
    echo "LUMASTAGE_TEST_SMB_GUEST_SHARE=guest"
    echo "LUMASTAGE_TEST_SMB_GUEST_DIR=$dir/guest"
    echo "LUMASTAGE_TEST_SMB_CONF=$dir/smb.conf"
} > "$scratch/env/samba"

for _ in $(seq 1 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
        exit 0
    fi
    sleep 0.1
done
echo "warning: smbd did not start listening on 127.0.0.1:$port; see $scratch/logs/smbd.log" >&2
