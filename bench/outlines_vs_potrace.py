#!/usr/bin/env python3
"""Outline mode of `pixtra vectorise` side by side with potrace, on line art
that nobody here drew.

The test set: glyph sheets rendered by Ghostscript from the URW base 35 fonts
(Debian fonts-urw-base35) at 10 pt / 150 dpi, 12 pt / 300 dpi and 48 pt /
300 dpi; generated circuit drawings with 2-, 3- and 4-pixel strokes and
filled parts; the A4 shapes page. For each sheet

    pixtra vectorise --mode dtp -q SHEET.pbm OURS.svg
    potrace -s SHEET.pbm -o THEIRS.svg

run alternately (the best of --repeat runs counts), both results rendered by
rsvg-convert at the source size (no stroke compensation: what is filled is
what counts), and the table shows the intersection over union of the ink
against the source, the path segments and the wall time, with the ratios
ours / potrace.

    bench/outlines_vs_potrace.py [BUILD_DIR] [--repeat N] [--keep DIR]

Needs potrace, ghostscript, rsvg-convert (librsvg2-bin), pngtopnm (netpbm)
and fonts-urw-base35: scripts/install-deps.sh bench. Build with
-DPIXTRA_BENCH=ON for the helper dtp_compare_tool.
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

# Pangram-ish lines with the shapes that trouble tracers: counters (a e g o),
# thin joins (k x), serifs, digits, round and straight strokes together.
TEXT = [
    "The quick brown fox jumps over the lazy dog 0123456789",
    "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (a+b)=c; 50% & 7/8",
    "Zwei Boxkampfer jagen Eva quer durch Sylt ? @ # $ { } [ ]",
]
FONTS = ["NimbusRoman-Regular", "NimbusSans-Bold", "NimbusMonoPS-Regular", "URWBookman-Light",
         "C059-Italic", "URWGothic-Demi", "Z003-MediumItalic"]
SHEETS = [(10, 150), (12, 300), (48, 300)]  # point size, dpi


def timed(cmd):
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode}): {r.stderr.decode().strip()}")
    return elapsed


def ps_string(s):
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def glyph_sheet(path, points, dpi):
    """One line block per font, at `points` on a page as wide as the text needs."""
    line = points * 1.25
    lines = [(font, text) for font in FONTS for text in TEXT]
    width_pt = int(points * 0.62 * max(len(t) for t in TEXT)) + 2 * points
    height_pt = int(line * len(lines) + 2 * points)
    ps = [f"<< /PageSize [{width_pt} {height_pt}] >> setpagedevice", "1 setgray clippath fill",
          "0 setgray"]
    y = height_pt - points * 1.5
    for font, text in lines:
        ps.append(f"/{font} findfont {points} scalefont setfont {points} {y:.2f} moveto "
                  f"{ps_string(text)} show")
        y -= line
    ps.append("showpage")
    src = path + ".ps"
    with open(src, "w") as f:
        f.write("\n".join(ps) + "\n")
    run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pbmraw", f"-r{dpi}",
         "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", f"-sOutputFile={path}", src])


def render(svg, width, height, png, pnm):
    run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", "-f", "png", "-o",
         png, svg])
    with open(pnm, "wb") as out:
        subprocess.run(["pngtopnm", png], stdout=out, stderr=subprocess.DEVNULL, check=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    ap.add_argument("--repeat", type=int, default=5, help="runs per program; the best counts")
    ap.add_argument("--keep", help="keep the sheets and results in this directory")
    ap.add_argument("--only", help="only sheets whose name contains this")
    ap.add_argument("--extra", nargs="*", default=[],
                    help="further arguments for pixtra vectorise")
    args = ap.parse_args()

    bindir = os.path.abspath(os.path.join(args.build, "bin"))
    tool = os.path.join(bindir, "dtp_compare_tool")
    pixtra = os.path.join(bindir, "pixtra")
    for prog in (tool, pixtra):
        if not os.access(prog, os.X_OK):
            sys.exit(f"missing {prog}: build with -DPIXTRA_BENCH=ON first")
    for prog in ("potrace", "gs", "rsvg-convert", "pngtopnm"):
        if not shutil.which(prog):
            sys.exit(f"missing {prog}: run scripts/install-deps.sh bench")

    work = args.keep or tempfile.mkdtemp(prefix="pixtra-outlines-")
    os.makedirs(work, exist_ok=True)
    sheets = {}
    for points, dpi in SHEETS:
        sheets[f"URW {points}pt/{dpi}dpi"] = (
            lambda out, p=points, d=dpi: glyph_sheet(out, p, d))
    for width in (2, 3, 4):
        sheets[f"circuit {width}px"] = (
            lambda out, w=width: run([tool, "schematic", str(w), out]))
    sheets["a4-shapes 300dpi"] = lambda out: run([pixtra, "sample", "a4-shapes", out])
    if args.only:
        sheets = {k: v for k, v in sheets.items() if args.only in k}

    print(f"ours: pixtra vectorise --mode dtp {' '.join(args.extra)}; "
          f"potrace {run(['potrace', '--version']).split()[1]} -s; best of {args.repeat} runs\n")
    header = (f"{'sheet':18} {'size':>10} {'IoU ours':>8} {'potrace':>8} {'diff':>7} "
              f"{'seg ours':>8} {'potrace':>8} {'ratio':>5} {'s ours':>7} {'potrace':>7} "
              f"{'ratio':>5}")
    print(header)
    print("-" * len(header))
    rows = []
    for index, (name, make) in enumerate(sheets.items()):
        base = os.path.join(work, f"sheet{index}")
        pbm, ours, theirs = base + ".pbm", base + ".ours.svg", base + ".potrace.svg"
        make(pbm)
        width, height = pbm_size(pbm)
        ours_cmd = [pixtra, "vectorise", "--mode", "dtp", "-q", *args.extra, pbm, ours]
        theirs_cmd = ["potrace", "-s", "-o", theirs, pbm]
        t_ours = t_theirs = float("inf")
        for _ in range(args.repeat):
            t_ours = min(t_ours, timed(ours_cmd))
            t_theirs = min(t_theirs, timed(theirs_cmd))
        iou = []
        for svg, tag in ((ours, "ours"), (theirs, "potrace")):
            pnm = base + f".{tag}.pnm"
            render(svg, width, height, base + f".{tag}.png", pnm)
            iou.append(float(run([tool, "iou", pbm, pnm])))
        seg = [svg_segments(ours), svg_segments(theirs)]
        rows.append((name, iou, seg, (t_ours, t_theirs)))
        print(f"{name:18} {width:>4}x{height:<5} {iou[0]:8.4f} {iou[1]:8.4f} "
              f"{iou[0] - iou[1]:+7.4f} {seg[0]:8d} {seg[1]:8d} {seg[0] / max(seg[1], 1):5.2f} "
              f"{t_ours:7.3f} {t_theirs:7.3f} {t_ours / t_theirs:5.2f}", flush=True)

    if not rows:
        return
    mean_ours = sum(r[1][0] for r in rows) / len(rows)
    mean_theirs = sum(r[1][1] for r in rows) / len(rows)
    print(f"\nmean IoU ours {mean_ours:.4f}, potrace {mean_theirs:.4f}")
    missed = []
    if mean_ours < mean_theirs:
        missed.append("mean IoU below potrace's")
    for name, iou, seg, t in rows:
        if iou[0] < iou[1] - 0.005:
            missed.append(f"{name}: IoU {iou[0]:.4f} < potrace's {iou[1]:.4f} - 0.005")
        if seg[0] > 1.1 * seg[1]:
            missed.append(f"{name}: {seg[0] / seg[1]:.2f} x potrace's segments")
        if name.startswith("a4") and t[0] > 0.5 * t[1]:
            missed.append(f"{name}: {t[0] / t[1]:.2f} x potrace's time")
    print("targets: mean IoU >= potrace's, none below by more than 0.005, segments <= 1.1 x, "
          "time <= 0.5 x on the A4 page")
    for m in missed:
        print("missed:", m)
    if not missed:
        print("all targets met")
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
