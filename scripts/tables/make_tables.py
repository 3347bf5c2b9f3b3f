#!/usr/bin/python3
"""Writes the constant tables of the extended functions (src/numeric/
ExtendedMath_*_tables.h) from MPFR, and checks the bounds that the functions'
error analysis assumes (the reduced arguments' ranges, the polynomials'
truncation errors). Run it with no argument to write every family, or name
the families. The output is checked in: this runs only when a table changes.

Needs Debian's python3-gmpy2 (MPFR); scripts/tables/make_tables.sh installs it.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import families  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "numeric")


def main(names):
    chosen = names or sorted(families.ALL)
    for name in chosen:
        path = os.path.join(OUT, "ExtendedMath_%s_tables.h" % name)
        path = os.path.normpath(path)
        families.ALL[name](path)
        if shutil.which("clang-format"):  # the project's layout (.clang-format)
            subprocess.run(["clang-format", "-i", path], check=True)
        print("wrote", path)


if __name__ == "__main__":
    main(sys.argv[1:])
