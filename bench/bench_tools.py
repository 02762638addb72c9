"""What the comparison scripts against potrace share."""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def pixtra_and_potrace(build):
    """The pixtra program of BUILD; exits with a message when it or potrace is missing."""
    pixtra = os.path.join(build, "bin", "pixtra")
    if not os.access(pixtra, os.X_OK):
        sys.exit(f"{pixtra} not found; build first")
    if not shutil.which("potrace"):
        sys.exit("potrace not found: run scripts/install-deps.sh bench")
    return pixtra


def timed_run(argv):
    """Wall seconds, peak resident kB, minor page faults, exit status and stderr of
    one whole process. The peak and the faults come from /usr/bin/time: a child
    forked from this interpreter would count the interpreter's pages too."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M %R", "-o", report.name] + argv,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        fields = report.read().split()
    # A program killed by a signal makes time write a line before the figures.
    peak, faults = (int(fields[-2]), int(fields[-1])) if len(fields) >= 2 and \
        fields[-1].isdigit() and fields[-2].isdigit() else (0, 0)
    return seconds, peak, faults, process.returncode, process.stderr.decode(errors="replace")
