#!/usr/bin/python3
"""Wall time and peak memory against image size, side by side with potrace.

Tiles the generated A4 shapes page, and a mixed page (line art above, shapes
below), to sizes from 1 to 1074 Mpx (32767 x 32767, the largest image the
engine takes) and times in one run, per size and page,

  pixtra vectorise -q --mode dtp PAGE.pbm OUT.svg   (outlines)
  potrace -s PAGE.pbm -o OUT.svg
  pixtra vectorise -q PAGE.pbm OUT.dxf              (centre lines, thinning included)

as whole processes (medians of --repeat runs; one run from 400 Mpx up), with
the peak resident memory of each. Prints the table, the ratios to potrace
and the growth exponents (slope of log time over log size, from 8.7 Mpx up).
Then the two hostile pictures: a one-pixel checkerboard of 3000 x 3000 as a
GEM IMG and a black 16000 x 16000 square, both in centre-line mode.

    bench/size_scaling_vs_potrace.py [BUILD_DIR] [--repeat N] [--max-mpx M]
                                     [--pages shapes,mixed] [--no-hostile]

The largest sizes need several GB of memory and minutes; --max-mpx caps them.
Needs the Debian package potrace (scripts/install-deps.sh bench).
"""

import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile

from bench_tools import pixtra_and_potrace, timed_run

# A4 at 300 dpi scaled to about 1, 8.7, 35, 139 and 484 Mpx, then the limit.
SIZES = [(841, 1190), (2480, 3508), (4960, 7016), (9920, 14032), (18496, 26160), (32767, 32767)]


def read_pbm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, bits = data.split(None, 3)
    assert magic == b"P4"
    width, height = int(width), int(height)
    row = (width + 7) // 8
    return width, height, [bits[y * row:(y + 1) * row] for y in range(height)]


def mixed_page(lines, shapes):
    """Line art in the top half, shapes in the bottom half."""
    width, height, top = lines
    _, _, bottom = shapes
    return width, height, top[:height // 2] + bottom[height // 2:]


def write_tiling(page, width, height, path):
    """The page repeated (or a centred crop of it) to width x height."""
    pw, ph, rows = page
    assert pw % 8 == 0
    if width <= pw and height <= ph:
        x0, y0 = (pw - width) // 2 // 8 * 8, (ph - height) // 2
    else:
        x0, y0 = 0, 0
    out_bytes = (width + 7) // 8
    tail_mask = (0xFF << (8 - width % 8)) & 0xFF if width % 8 else 0xFF
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height))
        tiles = (x0 // 8 + out_bytes + pw // 8 - 1) // (pw // 8) + 1
        for y in range(height):
            source = rows[(y0 + y) % ph]
            line = bytearray((source * tiles)[x0 // 8:x0 // 8 + out_bytes])
            line[-1] &= tail_mask
            f.write(line)


def median_run(repeat, argv):
    times, peaks = [], []
    for _ in range(repeat):
        seconds, peak, _, code, stderr = timed_run(argv)
        if code != 0:
            sys.exit(f"{' '.join(argv)} failed ({code}):\n{stderr}")
        times.append(seconds)
        peaks.append(peak)
    return statistics.median(times), max(peaks)


def exponent(points):
    """Least-squares slope of log t over log size."""
    xs = [math.log(s) for s, _ in points]
    ys = [math.log(t) for _, t in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--max-mpx", type=float, default=1100)
    parser.add_argument("--pages", default="shapes,mixed")
    parser.add_argument("--no-hostile", action="store_true")
    args = parser.parse_args()
    pixtra = pixtra_and_potrace(args.build)

    with tempfile.TemporaryDirectory(prefix="pixtra-scaling-") as tmp:
        def path(name):
            return os.path.join(tmp, name)

        subprocess.run([pixtra, "sample", "a4-shapes", path("shapes.pbm")], check=True)
        subprocess.run([pixtra, "sample", "a4-lines", path("lines.pbm")], check=True)
        shapes = read_pbm(path("shapes.pbm"))
        pages = {"shapes": shapes, "mixed": mixed_page(read_pbm(path("lines.pbm")), shapes)}

        print(f"{'page':7} {'Mpx':>7} {'dtp s':>8} {'potrace s':>9} {'dtp/pot':>7} {'cad s':>8}"
              f" {'cad/pot':>7} {'dtp MB':>7} {'pot MB':>7} {'cad MB':>7}", flush=True)
        series = {}
        for name in args.pages.split(","):
            for width, height in SIZES:
                mpx = width * height / 1e6
                if mpx > args.max_mpx:
                    continue
                image = path(f"{name}.pbm")
                write_tiling(pages[name], width, height, image)
                repeat = args.repeat if mpx < 400 else 1
                dtp, dtp_kb = median_run(repeat, [pixtra, "vectorise", "-q", "--mode", "dtp",
                                                  image, path("out.svg")])
                pot, pot_kb = median_run(repeat, ["potrace", "-s", image, "-o", path("pot.svg")])
                cad, cad_kb = median_run(repeat, [pixtra, "vectorise", "-q", image,
                                                  path("out.dxf")])
                series.setdefault(name, []).append((mpx, dtp, pot, cad))
                print(f"{name:7} {mpx:7.1f} {dtp:8.3f} {pot:9.3f} {dtp / pot:7.2f} {cad:8.3f}"
                      f" {cad / pot:7.2f} {dtp_kb / 1024:7.0f} {pot_kb / 1024:7.0f}"
                      f" {cad_kb / 1024:7.0f}", flush=True)
                os.remove(image)

        print("\ngrowth exponents (time ~ size^e, from 8.7 Mpx up):")
        for name, rows in series.items():
            big = [r for r in rows if r[0] >= 8]
            if len(big) < 2:
                continue
            print(f"  {name:7} dtp {exponent([(r[0], r[1]) for r in big]):.2f}"
                  f"  potrace {exponent([(r[0], r[2]) for r in big]):.2f}"
                  f"  cad {exponent([(r[0], r[3]) for r in big]):.2f}")

        if args.no_hostile:
            return
        print("\nhostile pictures, centre-line mode, one core:")
        side = 3000
        with open(path("checker.pbm"), "wb") as f:
            f.write(b"P4\n%d %d\n" % (side, side))
            for y in range(side):
                f.write(bytes([0xAA if y % 2 == 0 else 0x55]) * (side // 8))
        subprocess.run([pixtra, "raster", path("checker.pbm"), path("checker.img")], check=True)
        side = 16000
        with open(path("black.pbm"), "wb") as f:
            f.write(b"P4\n%d %d\n" % (side, side))
            f.write(b"\xff" * (side // 8 * side))
        for label, image in (("checkerboard 3000^2 (GEM IMG)", "checker.img"),
                             ("black square 16000^2", "black.pbm")):
            seconds, peak, _, code, stderr = timed_run(["taskset", "-c", "0", pixtra, "vectorise", "-q",
                                               path(image), path("hostile.dxf")])
            last = stderr.strip().splitlines()[-1] if stderr.strip() else ""
            print(f"  {label:30} {seconds:6.2f} s {peak / 1024:6.0f} MB exit {code} {last}")


if __name__ == "__main__":
    main()
