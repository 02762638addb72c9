#!/usr/bin/env bash
# parallel-hosts.sh LIST OUTDIR SSHLOGIN... [-- PIXTRA-OPTIONS...]
#
# Vectorises every path of LIST (one a line) into OUTDIR on several hosts with
# GNU parallel. The list is cut into shards (SHARDS, default 16 per login);
# each shard is one `pixtra vectorise --shard K/N` on whichever host has a free
# core, so a slow host takes fewer. Run it again after an interruption:
# finished results are skipped.
#
# The hosts need the same paths (a shared file system) and pixtra: PIXTRA names
# it if it is not on their PATH. Logins are GNU parallel's sshlogins
# ("host", "user@host", "4/host"); PARALLEL_SSH gives the ssh command (a port,
# a key). Options after -- go to every pixtra vectorise.
set -euo pipefail
usage() { echo "usage: $0 LIST OUTDIR SSHLOGIN... [-- PIXTRA-OPTIONS...]" >&2; exit 2; }
[ $# -ge 3 ] || usage
list=$(realpath "$1") out=$(realpath -m "$2"); shift 2
logins=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do logins+=(--sshlogin "$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#logins[@]} -gt 0 ] || usage
shards=${SHARDS:-$((${#logins[@]} / 2 * 16))}
pixtra=${PIXTRA:-pixtra}
mkdir -p "$out"
# -q quotes every argument for the remote shell, so paths with spaces survive.
seq 1 "$shards" | parallel -q --halt soon,fail=1 "${logins[@]}" \
  "$pixtra" vectorise -q --skip-existing --files-from "$list" --shard "{}/$shards" -o "$out" "$@"
