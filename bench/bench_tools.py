"""What the comparison scripts against potrace share."""

import os
import shutil
import sys


def pixtra_and_potrace(build):
    """The pixtra program of BUILD; exits with a message when it or potrace is missing."""
    pixtra = os.path.join(build, "bin", "pixtra")
    if not os.access(pixtra, os.X_OK):
        sys.exit(f"{pixtra} not found; build first")
    if not shutil.which("potrace"):
        sys.exit("potrace not found: run scripts/install-deps.sh bench")
    return pixtra
