#!/usr/bin/python3
"""Raster operations side by side with OpenCV and scikit-image.

In one run, on the same generated A4 page at 300 dpi (filled shapes and
thick lettering, `pixtra sample a4-shapes`), times

  erode and dilate (3 x 3)  ours vs cv2.erode / cv2.dilate
  thinning                  ours vs skimage.morphology.skeletonize and
                            cv2.ximgproc.thinning (Zhang-Suen)

and prints the times and the ratios against the targets (erode and dilate
at most 2 x OpenCV's time, thinning at least 10 x faster than skeletonize).
Times are the best of several runs. OpenCV is timed with its default thread
count and with one thread; ours runs on one thread.

    bench/raster_ops_vs_opencv.py [BUILD_DIR] [--repeat N] [--skip-ximgproc]

Needs a build with benchmarks (PIXTRA_BENCH=ON) and the Debian packages
python3-opencv and python3-skimage (scripts/install-deps.sh bench), hence
the system interpreter.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def best_of(repeat, fn):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def ours(build, page, repeat):
    """Milliseconds of our erode (6), dilate (5) and thinning (8) on the page."""
    bench = os.path.join(build, "bench", "raster_ops_bench")
    if not os.path.exists(bench):
        sys.exit(f"{bench} is missing: configure with -DPIXTRA_BENCH=ON and build")
    out = subprocess.run(
        [bench, "--benchmark_filter=^BM_Op/(5|6|8)$", "--benchmark_format=json",
         f"--benchmark_repetitions={repeat}", "--benchmark_report_aggregates_only=true"],
        env=dict(os.environ, PIXTRA_BENCH_PAGE=page), check=True, capture_output=True,
        text=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        op = int(b["run_name"].split("/")[1])
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        result[op] = (b["real_time"] * scale, int(b.get("passes", 0)))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--skip-ximgproc", action="store_true",
                        help="leave out cv2.ximgproc.thinning (slow on this page)")
    args = parser.parse_args()

    try:
        import cv2
        import numpy as np
        from skimage.morphology import skeletonize
    except ImportError as e:
        sys.exit(f"needs python3-opencv and python3-skimage (scripts/install-deps.sh bench): {e}")

    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "a4-shapes.pbm")
        subprocess.run([os.path.join(args.build, "bin", "pixtra"), "sample", "a4-shapes", page],
                       check=True)
        gray = cv2.imread(page, cv2.IMREAD_UNCHANGED)
        if gray is None:
            sys.exit(f"OpenCV cannot read {page}")
        # Our ink is 0 in the file's sense; OpenCV and skimage morphology work
        # on the foreground, so ink becomes 255 (True).
        ink = np.where(gray == 0, 255, 0).astype(np.uint8)
        print(f"page: {ink.shape[1]} x {ink.shape[0]}, ink {np.count_nonzero(ink) / ink.size:.1%}")

        mine = ours(args.build, page, args.repeat)

    kernel = np.ones((3, 3), np.uint8)
    threads = cv2.getNumThreads()
    cv = {}
    for name, fn in (("erode", cv2.erode), ("dilate", cv2.dilate)):
        # Our ink is black: our erode shrinks the ink, which is OpenCV's erode
        # of the ink foreground.
        cv2.setNumThreads(threads)
        cv[name] = best_of(args.repeat * 4, lambda: fn(ink, kernel)) * 1000
        cv2.setNumThreads(1)
        cv[name + "1"] = best_of(args.repeat * 4, lambda: fn(ink, kernel)) * 1000
    cv2.setNumThreads(threads)
    foreground = ink > 0
    sk = best_of(max(2, args.repeat // 2), lambda: skeletonize(foreground)) * 1000
    xi = None
    if not hasattr(cv2, "ximgproc"):
        print("cv2.ximgproc is not available in this OpenCV (no contrib modules)")
    elif not args.skip_ximgproc:
        xi = best_of(1, lambda: cv2.ximgproc.thinning(ink)) * 1000

    rows = []
    for name, op in (("erode", 6), ("dilate", 5)):
        t, _ = mine[op]
        best_cv = min(cv[name], cv[name + "1"])
        rows.append((f"{name} 3x3", t, f"cv2.{name}", best_cv,
                     f"ours/OpenCV {t / best_cv:.2f} (target <= 2.00; OpenCV {cv[name]:.2f} ms "
                     f"with {threads} threads, {cv[name + '1']:.2f} ms with 1)"))
    t, passes = mine[8]
    rows.append(("thinning", t, "skimage skeletonize", sk,
                 f"skeletonize/ours {sk / t:.1f} x faster (target >= 10); {passes} passes"))
    if xi is not None:
        rows.append(("thinning", t, "cv2.ximgproc.thinning", xi, f"ximgproc/ours {xi / t:.1f} x"))

    print(f"{'operation':<12} {'ours ms':>9}   {'peer':<24} {'peer ms':>9}   ratio")
    for name, t, peer, pt, note in rows:
        print(f"{name:<12} {t:9.2f}   {peer:<24} {pt:9.2f}   {note}")


if __name__ == "__main__":
    main()
