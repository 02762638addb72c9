#!/usr/bin/python3
"""The one-shot command line side by side with potrace.

Times, on the generated A4 pages at 300 dpi,

  pixtra vectorise --mode dtp  PAGE.pbm OUT.svg   vs  potrace -s PAGE.pbm -o OUT.svg
  pixtra vectorise (cad)       the same page, thinned first, to DXF
  pixtra vectorise -j 1 / -j N eight copies of the page, to SVG

and prints the wall times (best of several runs), their ratios and the
output sizes. Both tools start as programs, so the figures include reading
the PBM file and writing the result, as a user sees them.

    bench/vectorise_vs_potrace.py [BUILD_DIR] [--repeat N] [--jobs N]

Needs the Debian package potrace (scripts/install-deps.sh bench).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from bench_tools import pixtra_and_potrace


def best_of(repeat, argv):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    pixtra = pixtra_and_potrace(args.build)

    with tempfile.TemporaryDirectory(prefix="pixtra-vec-bench-") as tmp:
        def path(name):
            return os.path.join(tmp, name)

        rows = []
        for kind in ("a4-shapes", "a4-lines", "drawing"):
            page = path(kind + ".pbm")
            subprocess.run([pixtra, "sample", kind, page], check=True)
            ours = best_of(args.repeat, [pixtra, "vectorise", "-q", "--mode", "dtp", page,
                                         path(kind + "-ours.svg")])
            theirs = best_of(args.repeat, ["potrace", "-s", page, "-o", path(kind + "-potrace.svg")])
            cad = best_of(args.repeat, [pixtra, "vectorise", "-q", page, path(kind + "-cad.dxf")])
            rows.append((kind, ours, theirs, cad,
                         os.path.getsize(path(kind + "-ours.svg")),
                         os.path.getsize(path(kind + "-potrace.svg"))))

        print(f"{'page':10} {'dtp->svg':>9} {'potrace':>9} {'ratio':>6} {'cad->dxf':>9}"
              f" {'svg bytes':>10} {'potrace':>10}")
        for kind, ours, theirs, cad, size, psize in rows:
            print(f"{kind:10} {ours:8.3f}s {theirs:8.3f}s {ours / theirs:6.2f} {cad:8.3f}s"
                  f" {size:10d} {psize:10d}")

        page = path("a4-shapes.pbm")
        inputs = []
        for i in range(8):
            copy = path(f"copy{i}.pbm")
            shutil.copyfile(page, copy)
            inputs.append(copy)
        outdir = path("out")
        os.mkdir(outdir)
        base = [pixtra, "vectorise", "-q", "--mode", "dtp", "--format", "svg"]
        one = best_of(args.repeat, base + ["-j", "1"] + inputs + [outdir])
        many = best_of(args.repeat, base + ["-j", str(args.jobs)] + inputs + [outdir])
        print(f"8 x a4-shapes dtp->svg: -j 1 {one:.3f}s, -j {args.jobs} {many:.3f}s,"
              f" speed-up {one / many:.2f}")


if __name__ == "__main__":
    main()
