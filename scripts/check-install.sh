#!/usr/bin/env bash
# check-install.sh BUILD_DIR: installs BUILD_DIR into a fresh prefix and checks the
# layout: every program in <prefix>/lib/pixtra, only user-facing ones linked into
# <prefix>/bin, and the links lead to working programs.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
user_facing=" pixtra pxtwin pxt pxtbatch skelett "

[ -x "$prefix/lib/pixtra/trace" ] || fail "trace is not in lib/pixtra"
[ -x "$prefix/lib/pixtra/pixtra" ] || fail "pixtra is not in lib/pixtra"
for prog in "$prefix"/lib/pixtra/*; do
  name=$(basename "$prog")
  if [[ "$user_facing" == *" $name "* ]]; then
    [ -L "$prefix/bin/$name" ] || fail "$name has no link in bin"
  else
    [ ! -e "$prefix/bin/$name" ] || fail "companion $name must stay out of bin"
  fi
done
for link in "$prefix"/bin/*; do
  [ -e "$link" ] || continue
  name=$(basename "$link")
  [[ "$user_facing" == *" $name "* ]] || fail "bin/$name is not a user-facing program"
  [ "$(readlink -f "$link")" = "$(readlink -f "$prefix/lib/pixtra/$name")" ] ||
    fail "bin/$name does not lead to lib/pixtra/$name"
done
"$prefix/bin/pixtra" --help >/dev/null 2>&1 || fail "bin/pixtra does not run"
"$prefix/lib/pixtra/trace" --help >/dev/null || fail "lib/pixtra/trace does not run"
for module in pixtra-pdf.so pixtra-dxf.so; do
  [ -f "$prefix/lib/pixtra/$module" ] || fail "the module $module is not in lib/pixtra"
done
# The DXF module is found beside the program the link in bin leads to.
"$prefix/bin/pixtra" sample shapes-ring "$prefix/ring.pbm" >/dev/null &&
  "$prefix/bin/pixtra" vectorise -q "$prefix/ring.pbm" "$prefix/ring.dxf" >/dev/null &&
  [ -s "$prefix/ring.dxf" ] || fail "bin/pixtra does not write DXF"
for plugin in svg pdf; do
  [ -f "$prefix/lib/pixtra/$plugin.dlv" ] || fail "the $plugin export plug-in is not in lib/pixtra"
done
if [ -e "$prefix/lib/pixtra/pxtwin" ]; then
  [ -f "$prefix/lib/pixtra/libbwcc.so" ] || fail "libbwcc.so is not next to pxtwin"
  [ -f "$prefix/share/applications/pxtwin.desktop" ] || fail "pxtwin has no desktop entry"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/pxtwin.svg" ] || fail "pxtwin has no icon"
  "$prefix/bin/pxtwin" --help >/dev/null 2>&1 || fail "bin/pxtwin does not run"
fi
echo "install layout ok" >&2
