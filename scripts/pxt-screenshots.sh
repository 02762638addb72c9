#!/usr/bin/env bash
# pxt-screenshots.sh [OUTDIR]: runs pxt headless on the sample drawing and
# saves what a user sees as PNG files in OUTDIR (default out/pxt): the title
# picture, the command bar over the image in VGA and in Hercules mode, the
# section choice over the full view, a help text and the exit question.
# Uses the programs of build/ (or $PIXTRA_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PIXTRA_BUILD:-build}
out=$(mkdir -p "${1:-out/pxt}" && cd "${1:-out/pxt}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/pixtra" sample drawing "$work/drawing.pbm"

# Coordinates are those of the 640-pixel work area.
cat > "$work/vga.txt" <<'SCRIPT'
shot pxt-title.png
wait 1100
move 330 300
polls 10
shot pxt-vga.png
move 120 30
click left
polls 20
move 200 150
polls 10
shot pxt-section.png
click left
polls 10
move 200 60
click left
polls 10
shot pxt-help.png
click left
polls 10
move 590 80
click left
polls 10
shot pxt-exit.png
key J
SCRIPT
cat > "$work/hercules.txt" <<'SCRIPT'
wait 1100
move 330 300
polls 10
shot pxt-hercules.png
move 590 80
click left
polls 10
key J
SCRIPT
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script vga.txt --shots "$out" --image drawing.pbm 3)
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script hercules.txt --shots "$out" --image drawing.pbm 4)
ls "$out"/pxt-*.png
