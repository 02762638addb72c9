#!/usr/bin/env python3
"""Raster format conversions of pixtra against netpbm's converters.

The same A4 page at 300 dpi (pixtra sample a4-shapes, 2480 x 3508) is saved
from PBM into every format and loaded from every format back into PBM, once
by `pixtra raster` and once by the netpbm converter, each on the same input
file. Wall time per conversion is the best of several runs; the ratio is
pixtra / netpbm (below 1 means pixtra is faster).

usage: raster_formats_vs_netpbm.py BIN_DIR [RUNS]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

# extension: (PBM -> format, format -> PNM)
FORMATS = {
    "bmp": ("ppmtobmp", "bmptopnm"),
    "tif": ("pnmtotiff", "tifftopnm"),
    "pcx": ("ppmtopcx", "pcxtoppm"),
    "img": ("pbmtogem", "gemtopnm"),
    "ras": ("pnmtorast -standard", "rasttopnm"),
    "pbm": ("pnmtopnm", "pnmtopnm"),
}


def run_once(argv, stdin=None, stdout=None, fresh=None):
    # Every run writes a new file: replacing an existing one costs the
    # file system a flush that would dominate the figures.
    for path in (fresh, stdout):
        if path and os.path.exists(path):
            os.remove(path)
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    start = time.perf_counter()
    subprocess.run(argv, stdin=fin, stdout=fout, stderr=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    for f in (fin, fout):
        if f is not subprocess.DEVNULL:
            f.close()
    return elapsed


def best_of_pair(runs, ours, theirs):
    """Best times of two commands, run alternately so both see the same load."""
    best_ours = best_theirs = float("inf")
    for _ in range(runs):
        best_ours = min(best_ours, run_once(*ours))
        best_theirs = min(best_theirs, run_once(*theirs))
    return best_ours, best_theirs


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    pixtra = os.path.join(sys.argv[1], "pixtra")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    for tool in {t.split()[0] for pair in FORMATS.values() for t in pair}:
        if not shutil.which(tool):
            sys.exit(f"{tool} missing: install netpbm and libtiff-tools")
    work = tempfile.mkdtemp(prefix="pixtra-formats-")
    try:
        page = os.path.join(work, "page.pbm")
        subprocess.run([pixtra, "sample", "a4-shapes", page], check=True,
                       stdout=subprocess.DEVNULL)
        print(f"page: a4-shapes, {os.path.getsize(page)} bytes as PBM; best of {runs} runs\n")
        print(f"{'format':6} {'save ms':>8} {'netpbm':>8} {'ratio':>6}   "
              f"{'load ms':>8} {'netpbm':>8} {'ratio':>6}")
        worst = 0.0
        back = os.path.join(work, "back.pbm")
        for ext, (to_fmt, from_fmt) in FORMATS.items():
            ours = os.path.join(work, "ours." + ext)
            save, save_np = best_of_pair(
                runs, ([pixtra, "raster", page, ours], None, None, ours),
                (to_fmt.split(), page, os.path.join(work, "np." + ext)))
            load, load_np = best_of_pair(
                runs, ([pixtra, "raster", ours, back], None, None, back),
                (from_fmt.split(), ours, os.path.join(work, "back.pnm")))
            worst = max(worst, save / save_np, load / load_np)
            print(f"{ext:6} {save * 1e3:8.1f} {save_np * 1e3:8.1f} {save / save_np:6.2f}   "
                  f"{load * 1e3:8.1f} {load_np * 1e3:8.1f} {load / load_np:6.2f}")
        dat = os.path.join(work, "page.dat")
        save = min(run_once([pixtra, "raster", page, dat], fresh=dat) for _ in range(runs))
        load = min(run_once([pixtra, "raster", dat, back], fresh=back) for _ in range(runs))
        print(f"{'dat':6} {save * 1e3:8.1f} {'-':>8} {'-':>6}   {load * 1e3:8.1f} {'-':>8} {'-':>6}")
        print(f"\nworst ratio: {worst:.2f}")
        return 0 if worst <= 1.0 else 1
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
