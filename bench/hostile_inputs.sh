#!/usr/bin/env bash
# hostile_inputs.sh BINDIR: the converter's hostile inputs of the safety
# probe, each with its wall time, peak memory and exit status: a DXF file
# with one line of 1024 characters (the DXF library spins on such lines for
# good; the converter must refuse it at once), and a WMF file of 5000 circles
# on a page hundreds of metres wide through the cairo page writer (cairo
# keeps every vertex it flattens the circles into; the converter must refuse
# it before cairo starts) and through the direct writer. Every run is killed
# after 60 s, so a regression shows as status 137 instead of a hang.
set -euo pipefail
bin=$(realpath "${1:?usage: $0 BINDIR}")
d=$(mktemp -d "${TMPDIR:-/tmp}/pixtra-hostile-XXXXXX")
trap 'rm -rf "$d"' EXIT

python3 - "$d" <<'PY'
import struct, random, sys
d = sys.argv[1]
lines = ['0', 'SECTION', '2', 'ENTITIES', '0', 'LINE', '8', '0', '10', '1.0', '20', '2.0',
         '11', '3.0', '21', '4.0', '999', 'x' * 1024, '0', 'ENDSEC', '0', 'EOF']
open(f'{d}/long_line.dxf', 'w').write('\n'.join(lines) + '\n')
random.seed(1)
records = b''
for _ in range(5000):
    x, y, r = random.randint(-30000, 30000), random.randint(-30000, 30000), random.randint(1, 2000)
    records += struct.pack('<IHhhhh', 7, 0x0418, y + r, x + r, y - r, x - r)  # ELLIPSE
records += struct.pack('<IH', 3, 0)
header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(records)) // 2, 0, 7, 0)
placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, -32767, -32767, 32767, 32767, 1, 0)
check = 0
for i in range(0, 20, 2):
    check ^= struct.unpack('<H', placeable[i:i + 2])[0]
open(f'{d}/circles.wmf', 'wb').write(placeable + struct.pack('<H', check) + header + records)
PY
printf 'pagewriter = cairo\n' > "$d/cairo.inf"

run() { # label code source target [settings]
  local label=$1; shift
  local status=0
  /usr/bin/time -f '%e %M' -o "$d/time" timeout -s KILL 60 "$bin/convert" "$@" \
    >/dev/null 2>"$d/err" || status=$?
  read -r seconds kb < <(tail -n 1 "$d/time")
  printf '%-34s %8.2f s %9d KB  status %d  %s\n' "$label" "$seconds" "$kb" "$status" \
    "$(head -c 100 "$d/err" | tr '\n' ' ')"
}
run "DXF, one line of 1024 chars" DV "$d/long_line.dxf" "$d/out.vaf"
run "WMF 5000 circles, cairo EPS" WE "$d/circles.wmf" "$d/out.eps" "-s:$d/cairo.inf"
run "WMF 5000 circles, cairo PDF" WF "$d/circles.wmf" "$d/out.pdf" "-s:$d/cairo.inf"
run "WMF 5000 circles, direct EPS" WE "$d/circles.wmf" "$d/out.eps"
