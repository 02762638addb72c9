#!/usr/bin/env bash
# pxt-screenshots.sh [OUTDIR]: runs pxt headless on the sample drawing and
# saves what a user sees as PNG files in OUTDIR (default out/pxt): the title
# picture, the command bar over the image in VGA and in Hercules mode, the
# section choice over the full view, a help text and the exit question; the
# image before and after a rotation by 30°, the pixel editor, and a line
# drawing before and after the own vectorisation with its polylines; the
# sample drawing filtered by FILTER.EXE and thinned by SKELETT.EXE, the
# trace settings and the drawing TRACE.EXE made of it; the file selector, its
# drive list and the image loaded through it.
# Uses the programs of build/ (or $PIXTRA_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PIXTRA_BUILD:-build}
out=$(mkdir -p "${1:-out/pxt}" && cd "${1:-out/pxt}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/pixtra" sample drawing "$work/drawing.pbm"

# Coordinates are those of the 640-pixel work area.
# Frames a region over the whole screen (for the vectorisation menu).
frame_whole_screen='move 0 0
polls 4
press left
polls 4
release
polls 4
move 639 479
polls 4
press left
polls 4
release'
# Appended to a script: leaves pxt through the exit field and answers J.
quit_pxt() { printf 'move 590 80\nclick left\npolls 10\nkey J\n'; }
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
SCRIPT
quit_pxt >> "$work/hercules.txt"
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script vga.txt --shots "$out" --image drawing.pbm 3)
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script hercules.txt --shots "$out" --image drawing.pbm 4)
cat > "$work/edit.txt" <<'SCRIPT'
wait 1100
move 330 300
polls 10
move 496 35
click left
polls 20
move 280 300
polls 10
click left
polls 20
move 84 84
press left
polls 4
move 92 84
polls 4
move 100 84
polls 4
move 108 92
polls 4
move 116 100
polls 4
release
polls 10
move 600 460
polls 10
shot pxt-pixel-editor.png
click right
polls 10
click right
polls 20
move 330 300
polls 10
shot pxt-rotate-before.png
move 220 35
click left
polls 20
key backspace
text 30
polls 10
shot pxt-rotate-angle.png
key enter
polls 400
move 330 300
polls 20
shot pxt-rotate-after.png
SCRIPT
quit_pxt >> "$work/edit.txt"
# A drawing of one-pixel lines for the own vectoriser.
python3 - "$work/lines.pbm" <<'PY'
import sys
w, h = 560, 340
px = [[0] * w for _ in range(h)]
def line(x0, y0, x1, y1):
    n = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(n + 1):
        px[round(y0 + (y1 - y0) * i / n)][round(x0 + (x1 - x0) * i / n)] = 1
for a, b in [((20, 20), (260, 20)), ((260, 20), (260, 200)), ((260, 200), (20, 200)),
             ((20, 200), (20, 20)), ((300, 300), (420, 140)), ((420, 140), (540, 300)),
             ((300, 300), (540, 300)), ((40, 320), (240, 230))]:
    line(*a, *b)
with open(sys.argv[1], "w") as f:
    f.write(f"P1\n{w} {h}\n")
    for row in px:
        f.write("".join(str(v) for v in row) + "\n")
PY
cat > "$work/vector.txt" <<SCRIPT
wait 1100
move 600 460
polls 10
shot pxt-lines-before.png
move 200 85
click left
polls 20
$frame_whole_screen
polls 20
click left
polls 3000
shot pxt-vectorised.png
click left
polls 50
shot pxt-polylines.png
click left
polls 20
move 280 85
click left
polls 20
key esc
text 2
key enter
polls 400
shot pxt-packed.png
click left
polls 20
move 340 85
click left
polls 20
click right
polls 400
shot pxt-polylines-packed.png
click left
polls 20
SCRIPT
quit_pxt >> "$work/vector.txt"
# The sample drawing filtered by FILTER.EXE (which asks which filter),
# thinned by SKELETT.EXE and traced by TRACE.EXE, framed whole in the full
# view: the text screens of the started programs, the trace settings and the
# traced drawing.
cat > "$work/trace.txt" <<SCRIPT
wait 1100
move 600 107
click left
polls 20
move 46 85
click left
polls 20
key 2
until Welcher Filter (1-9)?
key 1
key enter
until Spezial-Filter beendet
shot pxt-filter-console.png
key enter
polls 50
move 124 85
click left
polls 20
key 2
polls 20
shot pxt-skeleton-console.png
key enter
polls 50
move 600 460
polls 10
shot pxt-skeleton.png
move 200 85
click left
polls 20
$frame_whole_screen
polls 20
key 2
polls 20
shot pxt-trace-settings.png
click left
polls 20
key enter
polls 50
shot pxt-traced.png
click left
polls 20
SCRIPT
quit_pxt >> "$work/trace.txt"
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script trace.txt --shots "$out" --image drawing.pbm 3)
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script edit.txt --shots "$out" --image drawing.pbm 3)
(cd "$work" && "$OLDPWD/$build/bin/pxt" --headless --script vector.txt --shots "$out" --image lines.pbm 3)
# The file selector of LADEN over a folder with names of both cases and
# subdirectories, its drive list (A: mapped to a folder of its own), and the
# image chosen in it.
sel=$work/selector
mkdir -p "$sel/scans/Alt" "$sel/scans/NEU" "$work/disk"
"$build/bin/pixtra" raster "$work/drawing.pbm" "$sel/scans/Plan.pcx" >/dev/null
for name in FLANSCH.PCX b.pcx Teil_2.PCX; do cp "$sel/scans/Plan.pcx" "$sel/scans/$name"; done
cat > "$work/selector.txt" <<'SCRIPT'
wait 1100
move 430 85
click left
polls 20
move 163 99
click left
polls 20
text SCANS\
key enter
polls 20
key right
polls 10
shot pxt-file-selector.png
key down
key left
key enter
polls 10
key enter
polls 10
shot pxt-file-drives.png
key right
key enter
polls 10
key end
key enter
polls 10
key P
key enter
polls 400
move 600 460
polls 10
shot pxt-file-loaded.png
SCRIPT
quit_pxt >> "$work/selector.txt"
(cd "$sel" && "$OLDPWD/$build/bin/pxt" --headless --script ../selector.txt --shots "$out" \
  --drive A="$work/disk" 3)
ls "$out"/pxt-*.png
