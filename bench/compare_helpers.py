"""What the potrace comparisons in bench/ share: running a step, the size of
a PBM file and the path segments of an SVG file."""

import re
import subprocess
import sys


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode}): {r.stderr.strip()}")
    return r.stdout


def pbm_size(path):
    with open(path, "rb") as f:
        data = f.read(1024)
    fields = re.sub(rb"#[^\n]*\n", b" ", data).split()
    return int(fields[1]), int(fields[2])


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[A-Za-z]")


def svg_segments(path):
    """Lines and curves of every path of an SVG file (moves and closes not counted)."""
    with open(path) as f:
        text = f.read()
    per = {"c": 6, "l": 2, "m": 2, "s": 4, "q": 4, "t": 2, "h": 1, "v": 1}
    total = 0
    for d in re.findall(r'\sd="([^"]*)"', text):
        cmd, numbers, first_pair = None, 0, False
        for tok in NUMBER.findall(d):
            if tok.isalpha():
                cmd, numbers, first_pair = tok.lower(), 0, tok.lower() == "m"
                continue
            if cmd is None or cmd == "z":
                continue
            numbers += 1
            if numbers == per[cmd]:
                numbers = 0
                if first_pair:
                    first_pair = False  # the move itself; later pairs are lines
                else:
                    total += 1
    return total
