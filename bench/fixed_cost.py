#!/usr/bin/python3
"""What a pixtra process costs whatever its image: start, command line, exit.

Runs, alternating and as whole processes,

  /bin/true                                          (what any process costs)
  pixtra --version                                   (start and exit only)
  pixtra vectorise --help                            (the command's set-up too)
  pixtra vectorise -q --mode dtp PAGE.pbm OUT.svg    (outlines, 1 Mpx)
  pixtra vectorise -q PAGE.pbm OUT.dxf               (centre lines, 1 Mpx)
  potrace -s PAGE.pbm -o OUT.svg

and prints the medians of wall time and minor page faults and the largest
peak resident memory, all from /usr/bin/time. With --floors it also builds
and runs, in the same alternation, the smallest programs made the way
pixtra is: C with libc only, C calling the libm functions pixtra calls, C++
with the C++ library linked in as pixtra links it (iostreams), the same with
a CLI11 command line, and that with the libm calls: what a process of such a
build costs before it does any work. PAGE is the generated A4
shapes page cropped to 841 x 1190, as the smallest size of
size_scaling_vs_potrace.py. Given a second build (BASE), its pixtra runs
beside the first in the same alternation, for before and after figures
taken in one run. With --instructions each pixtra run is counted once more
under valgrind's callgrind (instructions are steadier than time on a busy
machine).

    bench/fixed_cost.py [BUILD_DIR] [BASE] [--repeat N] [--instructions] [--floors]

Needs potrace (scripts/install-deps.sh bench), valgrind for --instructions,
and cc, c++ and the CLI11 headers (build dependencies) for --floors.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_tools import pixtra_and_potrace, timed_run  # noqa: E402
from size_scaling_vs_potrace import SIZES, read_pbm, write_tiling  # noqa: E402


def run(argv):
    """Wall seconds, peak resident kB and minor faults of one process."""
    seconds, peak, faults, code, stderr = timed_run(argv)
    if code != 0:
        sys.exit(f"{' '.join(argv)} failed ({code}):\n{stderr}")
    return seconds, peak, faults


def instructions(argv):
    """Instructions of one run under callgrind."""
    process = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                             + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = re.search(rb"Collected : (\d+)", process.stderr)
    return int(found.group(1)) if found else 0


# The libm functions pixtra calls, each on a value the compiler cannot know.
LIBM_CALLS = """
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1  /* sincos */
#endif
#include <fenv.h>
#include <math.h>
#include <stdlib.h>
static double LibmCalls(double x) {
  fenv_t env;
  feholdexcept(&env);
  double s = acos(x / 9) + atan(x) + atan2(x, 2) + ceil(x) + cos(x) + exp(x) + floor(x) +
             fmod(x, 0.7) + hypot(x, 3) + log(x + 1) + remainder(x, 0.3) + round(x) + sin(x) +
             sqrt(x) + tan(x) + (double)llround(x) + (double)lround(x) + (double)lroundf((float)x);
  double si, co;
  sincos(x, &si, &co);
  feclearexcept(FE_ALL_EXCEPT);
  fesetenv(&env);
  return s + si + co;
}
"""

# A command line of two arguments and an option; EXTRA is more to print.
CLI11_MAIN = """
#include <CLI/CLI.hpp>
int main(int argc, char** argv) {
  CLI::App app{"floor"};
  std::string input, output, mode = "cad";
  app.add_option("input", input)->required();
  app.add_option("output", output)->required();
  app.add_option("--mode", mode);
  CLI11_PARSE(app, argc, argv);
  std::cout << input << output << mode EXTRA << std::endl;
}
"""

FLOORS = [
    ("C, libc only", "c", "#include <stdio.h>\nint main(void) { return puts(\"x\") < 0; }\n", []),
    ("C with pixtra's libm calls", "c", LIBM_CALLS + """
#include <stdio.h>
int main(int argc, char** argv) { return printf("%f\\n", LibmCalls(argc + atof(argv[0]))) < 0; }
""", ["-lm"]),
    ("C++ library linked in, iostreams", "cpp", """
#include <iostream>
#include <string>
int main(int argc, char**) { std::cout << std::string(argc, 'x') << std::endl; }
""", []),
    ("C++, CLI11 command line", "cpp", CLI11_MAIN.replace("EXTRA", ""), []),
    ("C++, CLI11 and pixtra's libm calls", "cpp",
     LIBM_CALLS + CLI11_MAIN.replace("EXTRA", " << LibmCalls(argc)"), ["-lm"]),
]
# As pixtra is built outside the sanitizer and fuzz builds.
LEAN_FLAGS = ["-O2", "-ffunction-sections", "-fdata-sections", "-Wl,--gc-sections", "-Wl,-O1"]


def build_floors(tmp):
    """The floor programs, built in tmp: (name, argv) each."""
    built = []
    for number, (name, language, source, libraries) in enumerate(FLOORS):
        path = os.path.join(tmp, f"floor{number}.{language}")
        with open(path, "w") as f:
            f.write(source)
        program = os.path.join(tmp, f"floor{number}")
        compiler = ["cc"] if language == "c" else ["c++", "-std=c++20", "-static-libstdc++",
                                                    "-static-libgcc"]
        subprocess.run(compiler + LEAN_FLAGS + [path, "-o", program] + libraries, check=True)
        built.append((name, [program] + (["in", "out"] if "CLI11" in name else [])))
    return built


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("base", nargs="?")
    parser.add_argument("--repeat", type=int, default=31)
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--floors", action="store_true")
    args = parser.parse_args()
    builds = [args.build] + ([args.base] if args.base else [])
    programs = [pixtra_and_potrace(build) for build in builds]
    if args.instructions and not shutil.which("valgrind"):
        sys.exit("valgrind not found")

    with tempfile.TemporaryDirectory(prefix="pixtra-fixed-") as tmp:
        page, svg, dxf = (os.path.join(tmp, n) for n in ("page.pbm", "out.svg", "out.dxf"))
        subprocess.run([programs[0], "sample", "a4-shapes", page], check=True,
                       stdout=subprocess.DEVNULL)
        width, height = SIZES[0]
        write_tiling(read_pbm(page), width, height, page)

        kinds = [("--version", ["--version"]),
                 ("vectorise --help", ["vectorise", "--help"]),
                 ("dtp 1 Mpx", ["vectorise", "-q", "--mode", "dtp", page, svg]),
                 ("cad 1 Mpx", ["vectorise", "-q", page, dxf])]
        # The builds' runs of one command line next to each other.
        cases = [("/bin/true", ["/bin/true"])]
        cases += [(f"{kind} ({build})", [pixtra] + argv)
                  for kind, argv in kinds for build, pixtra in zip(builds, programs)]
        cases.append(("potrace 1 Mpx", ["potrace", "-s", page, "-o", svg]))
        if args.floors:
            cases += build_floors(tmp)

        samples = {name: [] for name, _ in cases}
        for _ in range(args.repeat):
            for name, argv in cases:
                samples[name].append(run(argv))

        print(f"{'run':40} {'wall ms':>8} {'peak kB':>8} {'faults':>7}"
              + (f" {'instructions':>13}" if args.instructions else ""))
        for name, argv in cases:
            runs = samples[name]
            line = (f"{name:40} {statistics.median(r[0] for r in runs) * 1e3:8.2f}"
                    f" {max(r[1] for r in runs):8d} {statistics.median(r[2] for r in runs):7.0f}")
            if args.instructions and argv[0] in programs:
                line += f" {instructions(argv):13d}"
            print(line, flush=True)


if __name__ == "__main__":
    main()
