#!/usr/bin/env python3
"""Configures the fixture tree beside this script and runs check_links.py on
it: the check must fail and name each include that works only through
another library's links, the file, the header and the library to link,
also in a helper header of no library, and nothing else.

    check_fixture.py CMAKE GENERATOR BUILD_FOLDER
"""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = [
    'middle/MiddleView.cpp: includes "Middle.h" of middle, '
    "but middle_view does not link middle directly",
    'top/Top.cpp: includes "low/Low.h" of low, but top does not link low directly',
    'top/TopHelper.h: includes "low/Low.h" of low, but top does not link low directly',
]


def main():
    cmake, generator, build = sys.argv[1:4]
    shutil.rmtree(build, ignore_errors=True)
    subprocess.run([cmake, "-S", HERE, "-B", build, "-G", generator],
                   check=True, stdout=subprocess.DEVNULL)
    run = subprocess.run(
        [sys.executable, os.path.join(HERE, "..", "check_links.py"), "--root", HERE,
         os.path.join(build, "link-listing.txt")],
        capture_output=True, text=True)
    reported = run.stdout.splitlines()
    print(run.stdout + run.stderr)
    failures = []
    if run.returncode != 1:
        failures.append(f"the check exited with {run.returncode}, not 1")
    if reported != EXPECTED:
        failures.append("expected exactly:\n  " + "\n  ".join(EXPECTED))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
