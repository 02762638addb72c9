#!/usr/bin/env python3
"""Scans into black and white: pixtra's import layer against netpbm and
ImageMagick, side by side in one run.

The A4 page at 300 dpi (pixtra sample a4-shapes, 2480 x 3508) is saved as a
CCITT G4 TIFF, a bilevel PNG, a greyscale PNG and a greyscale JPEG (the grey
ones slightly blurred, as a scanner gives them). Each is turned into a PBM
file by `pixtra raster` (Otsu threshold for the grey ones), by netpbm
(tifftopnm, pngtopnm, jpegtopnm, piped through pamthreshold for the grey
ones) and by ImageMagick (convert -threshold 50%). Wall time per conversion
is the best of several runs, the tools taking turns; the ratio is pixtra /
peer (below 1 means pixtra is faster).

usage: image_import_vs_netpbm.py BIN_DIR [RUNS]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def imagemagick():
    return "convert-im6.q16" if shutil.which("convert-im6.q16") else "convert"


def run_once(command, out):
    if os.path.exists(out):
        os.remove(out)
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    pixtra = os.path.join(sys.argv[1], "pixtra")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    im = imagemagick()
    for tool in ("tifftopnm", "pngtopnm", "jpegtopnm", "pamthreshold", "pnmtotiff", "tiffcp",
                 "pnmtopng", im):
        if not shutil.which(tool):
            sys.exit(f"{tool} missing: install netpbm, libtiff-tools and imagemagick")
    work = tempfile.mkdtemp(prefix="pixtra-import-")
    try:
        def path(name):
            return os.path.join(work, name)
        subprocess.run([pixtra, "sample", "a4-shapes", path("page.pbm")], check=True,
                       stdout=subprocess.DEVNULL)
        make = [
            f"pnmtotiff < page.pbm > plain.tif && tiffcp -c g4 plain.tif g4.tif",
            f"pnmtopng < page.pbm > bilevel.png",
            f"{im} page.pbm -blur 0x0.8 -type Grayscale -define png:bit-depth=8 grey.png",
            f"{im} page.pbm -blur 0x0.8 -type Grayscale -quality 90 grey.jpg",
        ]
        for m in make:
            subprocess.run(m, shell=True, check=True, cwd=work, stderr=subprocess.DEVNULL)
        cases = [
            ("G4 TIFF", "g4.tif", "tifftopnm"),
            ("PNG", "bilevel.png", "pngtopnm"),
            ("grey PNG", "grey.png", "pngtopnm {} | pamthreshold"),
            ("grey JPEG", "grey.jpg", "jpegtopnm {} | pamthreshold"),
        ]
        print(f"page: a4-shapes 2480 x 3508; best of {runs} runs, milliseconds\n")
        print(f"{'input':10} {'bytes':>8} {'pixtra':>8} {'netpbm':>8} {'ratio':>6} "
              f"{'magick':>8} {'ratio':>6}")
        worst_bilevel = 0.0
        for label, name, netpbm in cases:
            src = path(name)
            netpbm_cmd = (netpbm.format(src) if "{}" in netpbm else f"{netpbm} {src}")
            commands = {
                "pixtra": (f"'{pixtra}' raster '{src}' '{path('ours.pbm')}'", path("ours.pbm")),
                "netpbm": (f"{netpbm_cmd} > '{path('np.pbm')}'", path("np.pbm")),
                "magick": (f"{im} '{src}' -threshold 50% '{path('im.pbm')}'", path("im.pbm")),
            }
            best = {k: float("inf") for k in commands}
            for _ in range(runs):
                for k, (command, out) in commands.items():
                    best[k] = min(best[k], run_once(command, out))
            r_np = best["pixtra"] / best["netpbm"]
            r_im = best["pixtra"] / best["magick"]
            if label in ("G4 TIFF", "PNG"):
                worst_bilevel = max(worst_bilevel, r_np)
            print(f"{label:10} {os.path.getsize(src):8d} {best['pixtra'] * 1e3:8.1f} "
                  f"{best['netpbm'] * 1e3:8.1f} {r_np:6.2f} {best['magick'] * 1e3:8.1f} "
                  f"{r_im:6.2f}")
        print(f"\nworst ratio to netpbm for TIFF and PNG: {worst_bilevel:.2f} (target <= 1.0)")
        return 0 if worst_bilevel <= 1.0 else 1
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
