#!/usr/bin/env bash
# Regenerates the constant tables of the extended functions
# (src/numeric/ExtendedMath_*_tables.h) with MPFR, through Debian's
# python3-gmpy2 (installed when missing: run as root; only this generator
# needs it). Arguments name the families to write; none writes them all.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib.sh
source "$here/../lib.sh"
ensure_packages python3-gmpy2
/usr/bin/python3 "$here/make_tables.py" "$@"
