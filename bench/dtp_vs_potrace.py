#!/usr/bin/env python3
"""Outline mode (DTP) of our trace program side by side with potrace.

Traces the same images with both in one run and prints, per image, the
wall-time ratio ours/potrace, the ratio of path segments (lines + curves)
and the intersection over union of ink after rendering both results back at
the source size, against the source bitmap.

    bench/dtp_vs_potrace.py [BUILD_DIR] [--repeat N] [--keep DIR] [--shell]

Ours is the trace program with "OPT_DTP_VEK YES"; with --shell it is an
outline run as the Windows shell starts it, which also switches on the merge
pass of nearly straight Bezier neighbours (packSegments).

Needs potrace, rsvg-convert (librsvg2-bin) and pngtopnm (netpbm), all installed
by scripts/install-deps.sh bench. Work files go
to a fresh directory under $TMPDIR; a tmpfs there keeps disk stalls out of the
timings.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_helpers import pbm_size, run, svg_segments  # noqa: E402


def timed(cmd, cwd=None):
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=cwd)
    elapsed = time.perf_counter() - start
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode}): {r.stderr.decode().strip()}")
    return elapsed


def best_times(ours, theirs, repeat, cwd, fresh):
    """Best wall times of both commands, run alternately so that load from
    elsewhere hits both alike. fresh = (pristine, copy) is restored before
    each of our runs, untimed."""
    best_ours = best_theirs = None
    for _ in range(repeat):
        shutil.copyfile(*fresh)
        t = timed(ours, cwd)
        best_ours = t if best_ours is None else min(best_ours, t)
        t = timed(theirs, cwd)
        best_theirs = t if best_theirs is None else min(best_theirs, t)
    return best_ours, best_theirs


def write_options(path):
    with open(path, "w") as f:
        f.write("OPT_DTP_VEK YES\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    ap.add_argument("--repeat", type=int, default=9, help="runs per program; the best counts")
    ap.add_argument("--keep", help="keep the images and results in this directory")
    ap.add_argument("--shell", action="store_true",
                    help="trace in process as the shell does (merge pass on)")
    args = ap.parse_args()

    bindir = os.path.abspath(os.path.join(args.build, "bin"))
    tool = os.path.join(bindir, "dtp_compare_tool")
    pixtra = os.path.join(bindir, "pixtra")
    trace = os.path.join(bindir, "trace")
    for prog in (tool, pixtra) + (() if args.shell else (trace,)):
        if not os.access(prog, os.X_OK):
            sys.exit(f"missing {prog}: build with -DPIXTRA_BENCH=ON first")
    for prog in ("potrace", "rsvg-convert", "pngtopnm"):
        if not shutil.which(prog):
            sys.exit(f"missing {prog}: run scripts/install-deps.sh bench")

    work = args.keep or tempfile.mkdtemp(prefix="pixtra-dtp-")
    os.makedirs(work, exist_ok=True)
    images = {
        "shapes+lettering": lambda out: run([tool, "sheet", out]),
        "a4-shapes 300dpi": lambda out: run([pixtra, "sample", "a4-shapes", out]),
        # The page's upper rows only (discs, rings, boxes, triangles): no one-pixel
        # spikes and no shapes that touch at a corner, which end our follower.
        "a4 rows 0-1349": lambda out: (run([pixtra, "sample", "a4-shapes", out + ".full"]),
                                        run([tool, "crop", out + ".full", "0", "1350", out])),
    }
    print(f"ours: {'outline run with packSegments (--shell)' if args.shell else 'trace program'}"
          f", potrace {run(['potrace', '--version']).split()[1]}; best of {args.repeat} runs\n")
    header = (f"{'image':18} {'size':>10} {'ours s':>8} {'potrace s':>9} {'time':>6} "
              f"{'ours seg':>8} {'potr seg':>8} {'seg':>5} {'ours IoU':>8} {'potr IoU':>8}")
    print(header)
    print("-" * len(header))
    failed = []
    for index, (name, make) in enumerate(images.items()):
        base = os.path.join(work, f"image{index}")
        pbm, bmp, vaf, opt = base + ".pbm", base + ".bmp", base + ".vaf", base + ".opt"
        svg, png, pnm, ours = base + ".svg", base + ".png", base + ".potrace.pnm", base + ".ours.pbm"
        make(pbm)
        width, height = pbm_size(pbm)
        # An outline run marks traced pixels in the bitmap it works on (the
        # trace program on a copy of its own), so every run starts afresh.
        pristine = base + ".pristine.bmp"
        run([pixtra, "prepare", pbm, pristine])
        write_options(opt)
        ours_cmd = [tool, "trace", bmp, vaf] if args.shell else [trace, bmp, vaf, opt]
        t_ours, t_potrace = best_times(ours_cmd, ["potrace", "-s", "-o", svg, pbm], args.repeat,
                                       work, (pristine, bmp))

        seg_ours = int(run([tool, "segments", vaf]).split()[0])
        seg_potrace = svg_segments(svg)
        run([tool, "render", vaf, ours])
        run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", "-f", "png",
             "-o", png, svg])
        with open(pnm, "wb") as out:
            subprocess.run(["pngtopnm", png], stdout=out, stderr=subprocess.DEVNULL, check=True)
        iou_ours = float(run([tool, "iou", pbm, ours]))
        iou_potrace = float(run([tool, "iou", pbm, pnm]))

        time_ratio = t_ours / t_potrace
        seg_ratio = seg_ours / seg_potrace if seg_potrace else float("inf")
        print(f"{name:18} {width:>4}x{height:<5} {t_ours:8.3f} {t_potrace:9.3f} {time_ratio:6.2f} "
              f"{seg_ours:8d} {seg_potrace:8d} {seg_ratio:5.2f} {iou_ours:8.4f} {iou_potrace:8.4f}")
        if time_ratio > 1.0:
            failed.append(f"{name}: time ratio {time_ratio:.2f} > 1")
        if seg_ratio > 1.2:
            failed.append(f"{name}: segment ratio {seg_ratio:.2f} > 1.2")
        if iou_ours < iou_potrace - 0.01:
            failed.append(f"{name}: IoU {iou_ours:.4f} < potrace's {iou_potrace:.4f} - 0.01")

    print("\ntargets: time <= potrace, segments <= 1.2 x potrace, IoU >= potrace - 0.01")
    for f in failed:
        print("missed:", f)
    if not failed:
        print("all targets met")
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
