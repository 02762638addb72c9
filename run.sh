#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a sample drawing
# the project makes itself; results go to out/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# A build tree of its own, so the test settings of build/ stay as they are.
./scripts/build.sh build-run -DPIXTRA_TESTS=OFF -DPIXTRA_BENCH=OFF
bin=build-run/bin
mkdir -p out

# The small technical drawing, as the 2-bit input bitmap of the vectoriser.
"$bin/pixtra" sample drawing out/drawing.pbm
"$bin/pixtra" prepare out/drawing.pbm out/trace.bmp

# The options the vectorisation dialog writes with its start values; the second
# file selects outline tracing.
cat > out/trace.opt <<'OPT'
CONICON   YES
CONICBUILD   YES
SMOOTHANGLE  1
OPT_LONGSSSLONG   YES
OPT_BIGSMALLBIG   YES
OPT_RULE7SMOOTH   YES
OPT_PULLONLINE   YES
OPT_ONLYBEZIERS   NO
OPT_DTP_VEK   NO
OPT_CRITICAL   YES
CONICANGLE 46
LAMBDACORRECT 40
LENFACTOR 25
LAMBDAANGLE 4.300000
OPT_BEZIERGENAUIGKEIT 1.500000
OPT_LINIENBEDINGUNG 2.000000
OPT
sed 's/^OPT_DTP_VEK   NO$/OPT_DTP_VEK   YES/' out/trace.opt > out/trace-dtp.opt

echo "== centre lines (CAD): out/drawing-cad.vaf" >&2
"$bin/trace" out/trace.bmp out/drawing-cad.vaf out/trace.opt
"$bin/pixtra" vaf out/drawing-cad.vaf
echo "== outlines (DTP): out/drawing-dtp.vaf" >&2
"$bin/trace" out/trace.bmp out/drawing-dtp.vaf out/trace-dtp.opt
"$bin/pixtra" vaf out/drawing-dtp.vaf
echo "Results in out/ (run log: out/trace.err)." >&2
