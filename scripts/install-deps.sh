#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are missing;
# with "bench" also those of scripts/bench-packages.txt, which only the
# comparison scripts in bench/ use.
#
#   scripts/install-deps.sh [bench]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/debian-packages.txt")
case "${1:-}" in
  "") ;;
  bench) lists+=("$here/bench-packages.txt") ;;
  *) echo "usage: $0 [bench]" >&2; exit 2 ;;
esac
missing=()
for list in "${lists[@]}"; do
  while read -r pkg; do
    pkg=${pkg%%#*}; pkg=${pkg//[[:space:]]/}
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$list"
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
