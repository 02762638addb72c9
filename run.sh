#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a sample drawing
# the project makes itself; results go to out/.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p out
# Installing and building talk a lot; their words go to a log, the results
# below to the terminal.
log=out/build.log
echo "== installing what is missing and building (log: $log)" >&2
# A build tree of its own, so the test settings of build/ stay as they are.
if ! { ./scripts/install-deps.sh && ./scripts/build.sh build-run -DPIXTRA_TESTS=OFF -DPIXTRA_BENCH=OFF; } \
  >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "run.sh: the build failed; the whole log is $log" >&2
  exit 1
fi
bin=build-run/bin

# The small technical drawing the project draws itself, vectorised in one
# command each: centre lines (CAD) to DXF and SVG, outlines (DTP) to SVG. Each
# run prints the image size and the counts of lines, arcs and Bezier curves.
"$bin/pixtra" sample drawing out/drawing.pbm
echo "== centre lines (CAD): out/drawing.dxf, out/drawing.svg" >&2
"$bin/pixtra" vectorise out/drawing.pbm out/drawing.dxf --preview out/drawing.png
"$bin/pixtra" vectorise -q out/drawing.pbm out/drawing.svg
echo "== outlines (DTP): out/drawing-dtp.svg" >&2
"$bin/pixtra" vectorise -q --mode dtp out/drawing.pbm out/drawing-dtp.svg

# The suite's own vector files of both modes, with their summaries.
"$bin/pixtra" vectorise -q out/drawing.pbm out/drawing-cad.vaf
"$bin/pixtra" vaf out/drawing-cad.vaf
"$bin/pixtra" vectorise -q --mode dtp out/drawing.pbm out/drawing-dtp.vaf
"$bin/pixtra" vaf out/drawing-dtp.vaf
echo "Results in out/ (out/drawing.png shows the centre lines over the scan)." >&2
