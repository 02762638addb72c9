#!/usr/bin/env bash
# test-parallel-hosts.sh BINDIR: the GNU parallel recipe end to end over two
# local logins (127.0.0.1 and localhost) of a private sshd on a loopback port,
# with a host key and an authorised key made for this run. Fails loudly when
# sshd cannot start.
set -euo pipefail
bin=$(realpath "${1:?usage: $0 BINDIR}")
here=$(dirname "$(realpath "$0")")
d=$(mktemp -d "${TMPDIR:-/tmp}/pixtra-ssh-XXXXXX")
stop() {
  [ -f "$d/sshd.pid" ] && kill "$(cat "$d/sshd.pid")" 2>/dev/null || true
  rm -rf "$d"
}
trap stop EXIT
fail() { echo "test-parallel-hosts: $*" >&2; [ -f "$d/sshd.log" ] && sed 's/^/  sshd: /' "$d/sshd.log" >&2; exit 1; }

command -v parallel >/dev/null || fail "GNU parallel is not installed"
[ -x /usr/sbin/sshd ] || fail "/usr/sbin/sshd is not installed (openssh-server)"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ssh-keygen -q -t ed25519 -N '' -f "$d/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$d/user_key"
cp "$d/user_key.pub" "$d/authorized_keys"
cat > "$d/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $d/host_key
AuthorizedKeysFile $d/authorized_keys
PidFile $d/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
CONF
# Run as root, sshd wants its privilege separation directory.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
/usr/sbin/sshd -f "$d/sshd_config" -E "$d/sshd.log" || fail "sshd does not start"
export PARALLEL_SSH="ssh -p $port -i $d/user_key -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
for i in $(seq 50); do
  $PARALLEL_SSH "$(id -un)@127.0.0.1" true 2>/dev/null && break
  [ "$i" -lt 50 ] || fail "no login through sshd on port $port"
  sleep 0.1
done

# Six pages under a tree whose names need quoting.
mkdir -p "$d/scans/a b" "$d/scans/c"
"$bin/pixtra" sample drawing "$d/page.pbm"
for f in "a b/1" "a b/2" c/3 c/4 5 "6 six"; do cp "$d/page.pbm" "$d/scans/$f.pbm"; done
find "$d/scans" -name '*.pbm' | sort > "$d/list"
SHARDS=4 PIXTRA="$bin/pixtra" "$here/parallel-hosts.sh" "$d/list" "$d/out" \
  "$(id -un)@127.0.0.1" "$(id -un)@localhost" -- --base "$d/scans" --format svg \
  > "$d/run.log" 2>&1 || { cat "$d/run.log" >&2; fail "the recipe failed"; }
for f in "a b/1" "a b/2" c/3 c/4 5 "6 six"; do
  grep -q '<svg' "$d/out/$f.svg" 2>/dev/null || { cat "$d/run.log" >&2; fail "no result for $f"; }
done
[ "$(grep -c ' -> ' "$d/run.log")" -eq 6 ] || { cat "$d/run.log" >&2; fail "not six result lines"; }
grep -q "Accepted publickey" "$d/sshd.log" || fail "no login was used"
echo "parallel recipe: 6 pages over 2 logins"
